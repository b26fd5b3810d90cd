#pragma once

#include <QTemporaryDir>
#include <memory>

#include "app/ChannelHost.h"
#include "base/ProcessValues.h"
#include "channel/ChannelClient.h"
#include "db/DataModule.h"
#include "logs/LogWriter.h"
#include "service/TransferService.h"
#include "support/ChannelPeers.h"
#include "support/FakeClock.h"
#include "support/RecordingSink.h"
#include "transfer/UiSinkFanOut.h"
#include "ui/support/UiHarness.h"

// The system's service over a harness's program folder and databases, as the service role
// puts it together (a transfer service, its channel host serving the requests), and a
// window's client attached to it. The harness is then left as an attached window sees the
// machine: a program folder of its own with nothing in it and a database login of no use,
// so that whatever a dialog shows must have come from the service.
class ServiceBehindChannel {
public:
    explicit ServiceBehindChannel(UiHarness& h);
    ~ServiceBehindChannel();

    ChannelClient& Client() { return *client_; }
    // Another window attached to the same service.
    std::unique_ptr<ChannelClient> NewClient(UiSink& sink);
    // The window's client goes (its connection closes); a job still waiting gets its answer.
    void DropClient() { client_.reset(); }
    // What the attached window's client was told (the service's list entries among it).
    RecordingSink& WindowSink() { return windowSink_; }

private:
    ChannelPlace place_;
    QTemporaryDir windowFolder_;
    ProcessValues values_;
    std::unique_ptr<LogWriter> log_;
    std::unique_ptr<DataModule> data_;
    std::unique_ptr<ChannelHost> host_;
    RecordingSink serviceSink_;
    std::unique_ptr<UiSinkFanOut> fanOut_;
    FakeClock clock_;
    std::unique_ptr<TransferService> service_;
    RecordingSink windowSink_;
    ClientStates states_;
    std::unique_ptr<ChannelClient> client_;
};
