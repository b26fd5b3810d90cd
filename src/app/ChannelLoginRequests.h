#pragma once

#include <QJsonObject>
#include <QString>
#include <atomic>
#include <functional>

#include "channel/ChannelMessages.h"

class DataModule;
class LogWriter;
class ProcessValues;
struct SetupSettings;

// The database login as the windows of the service see and change it: the saved login without
// its password, and a typed login tested with the service's own driver, saved in the service's
// profile database and logged in with at once. Run under the channel host's lock.
class ChannelLoginRequests {
public:
    // `loginAgain` asks the service to log in with the saved login now (it only asks: the login
    // runs on the service's own thread).
    ChannelLoginRequests(const ProcessValues& values, const SetupSettings& setup, const LogWriter& log,
                         std::function<void()> loginAgain);

    static bool Handles(const QString& name);
    // From now on the saved login lies in this data module's profile database.
    void Open(DataModule& data) { data_.store(&data); }
    // `busy`: why the login may not change now (the transfers run); empty when it may.
    ChannelAnswer Handle(const QString& name, const QJsonObject& fields, const QString& busy);

private:
    ChannelAnswer Saved();
    ChannelAnswer Connect(const QJsonObject& fields);

    const ProcessValues& values_;
    const SetupSettings& setup_;
    const LogWriter& log_;
    std::function<void()> loginAgain_;
    std::atomic<DataModule*> data_{nullptr};
};
