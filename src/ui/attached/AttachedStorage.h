#pragma once

#include "ui/filecfg/StorageAccess.h"

class ChannelClient;

// The storage dialog of a window of the system's service: everything is asked of the service,
// which reads and writes its own config.ini, keeps its secrets (the dialog sees only whether
// one is set) and runs a probe or a notice test on a thread of its own; this side asks
// for the result until the job has ended.
class AttachedStorage final : public StorageAccess {
public:
    static constexpr int kRequestBoundMs = 10000;
    static constexpr int kPollEveryMs = 200;

    explicit AttachedStorage(ChannelClient& client) : client_(client) {}
    bool ReadsThroughService() const override { return true; }
    StoredStorage Read() override;
    QString Save(const ServiceSettings& boxes, const NoticeSettings& notices) override;
    QString Probe(StoreKind kind, const ServiceSettings& boxes, bool backup,
                  const std::function<bool()>& stopAsked) override;
    QString SendTestNotice(const NoticeSettings& notices, const QString& channelKey,
                           const std::function<bool()>& stopAsked) override;

private:
    // Starts the job by `name` and waits for its result, or says why there is none.
    QString RunJob(const QString& name, const QJsonObject& fields, const std::function<bool()>& stopAsked);

    ChannelClient& client_;
};
