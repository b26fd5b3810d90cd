#pragma once

#include <QJsonObject>
#include <QString>

#include "channel/ChannelMessages.h"

class DataModule;
class LogWriter;
class TransferService;

// The service's side of moving a logged-on user's secrets into its scope (config/SecretMove.h,
// db/ProfilePasswordMove.h), asked by that user's window when it attaches: which protected
// values the service cannot open (config.ini's and the saved login's password, as stored), and
// the values the window opened, stored in the service's scope; the answer names what is still
// to be typed again.
class ChannelSecretRequests {
public:
    // From now on over config.ini of `programFolder` and the profile database of `data`
    // (definition `profileDefName`). All must outlive the host's Stop.
    void Serve(const QString& programFolder, const QString& profileDefName, const LogWriter& log, DataModule& data);
    static bool Handles(const QString& name);
    // `service`, when there is one, takes the moved settings.
    ChannelAnswer Handle(const QString& name, const QJsonObject& fields, TransferService* service);

private:
    ChannelAnswer Locked() const;
    ChannelAnswer Move(const QJsonObject& fields, TransferService* service) const;

    QString programFolder_;
    QString profileDefName_;
    const LogWriter* log_ = nullptr;
    DataModule* data_ = nullptr;
};
