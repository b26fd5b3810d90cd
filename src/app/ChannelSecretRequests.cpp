/*
 * Answers the two requests that bring protected values into the service's reach. A window first
 * asks for the values the service cannot open and gets them in their stored form. It then sends
 * back what it opened, and the service stores those values under its own protection. Serve must
 * run before either request is answered. Both steps list the locked values afresh from config.ini
 * and the profile database, so no state passes between them.
 */
#include "app/ChannelSecretRequests.h"

#include <QJsonArray>

#include "base/AppError.h"
#include "channel/ServiceRequests.h"
#include "config/DialogSettingsJson.h"
#include "config/SecretMove.h"
#include "db/DataModule.h"
#include "db/ProfilePasswordMove.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"
#include "service/TransferService.h"

namespace {

const QString kSecrets = QStringLiteral("secrets");
const QString kSection = QStringLiteral("section");
const QString kKey = QStringLiteral("key");
const QString kStored = QStringLiteral("stored");
const QString kPlain = QStringLiteral("plain");

// Reads leniently: a missing or non-array field gives an empty list, and a missing member of an
// entry becomes an empty string.
QList<OpenedSecret> OpenedOf(const QJsonObject& fields) {
    QList<OpenedSecret> opened;
    for (const QJsonValue& value : fields.value(kSecrets).toArray()) {
        opened.append({{value[kSection].toString(), value[kKey].toString()},
                       value[kStored].toString(),
                       value[kPlain].toString()});
    }
    return opened;
}

}  // namespace

void ChannelSecretRequests::Serve(const QString& programFolder, const QString& profileDefName, const LogWriter& log,
                                  DataModule& data) {
    programFolder_ = programFolder;
    profileDefName_ = profileDefName;
    log_ = &log;
    data_ = &data;
}

bool ChannelSecretRequests::Handles(const QString& name) {
    return name == ServiceRequest::kLockedSecrets || name == ServiceRequest::kMoveSecrets;
}

ChannelAnswer ChannelSecretRequests::Handle(const QString& name, const QJsonObject& fields, TransferService* service) {
    // Serve sets data_ and log_ together, so this one check also covers the log_ used in the catch
    // below.
    if (!data_) return {false, QStringLiteral("服务尚未就绪，请稍候再试！"), {}};
    try {
        if (name == ServiceRequest::kLockedSecrets) return Locked();
        return Move(fields, service);
    } catch (const std::exception& e) {
        log_->WriteErrorLog(0, 0, -1, LocationCode::kSecretValue,
                            QStringLiteral("已保护的值未能迁移：") + ErrorText(e));
        return {false, ErrorText(e), {}};
    }
}

ChannelAnswer ChannelSecretRequests::Locked() const {
    QList<LockedSecret> locked = ListLockedSecrets(programFolder_);
    // The saved login's password comes from the profile database, not from config.ini, so it is
    // looked up separately and joins the same list.
    if (const std::optional<LockedSecret> password = LockedProfilePassword(data_->Pool(), profileDefName_))
        locked.append(*password);
    QJsonArray secrets;
    for (const LockedSecret& entry : locked)
        secrets.append(QJsonObject{{kSection, entry.name.section}, {kKey, entry.name.key}, {kStored, entry.stored}});
    return {true, QString(), {{kSecrets, secrets}}};
}

// Listed again here: what the window sends is taken only for a value the files still hold.
ChannelAnswer ChannelSecretRequests::Move(const QJsonObject& fields, TransferService* service) const {
    const QList<OpenedSecret> opened = OpenedOf(fields);
    const SecretMoveResult moved = StoreMovedSecrets(programFolder_, ListLockedSecrets(programFolder_), opened, *log_);
    SettingNames retype = moved.retype;
    // StoreMovedSecrets covers only config.ini. If the login password is still locked and is not
    // stored here, it joins the names to retype, and the answer still succeeds.
    if (const std::optional<LockedSecret> password = LockedProfilePassword(data_->Pool(), profileDefName_)) {
        if (!StoreMovedProfilePassword(data_->Pool(), profileDefName_, *password, opened)) {
            retype.append(kProfilePassword);
            log_->WriteErrorLog(0, 0, -1, LocationCode::kSecretValue,
                                QStringLiteral("已保护的值无法迁移（") + kProfilePassword.Label() +
                                    QStringLiteral("），请在“数据库配置”中重新输入"));
        }
    }
    // Only settings moved in config.ini call for a reload; a moved login password alone does not.
    if (service && !moved.moved.isEmpty()) service->LoadSettings();
    return {true, QString(), {{QStringLiteral("retype"), SettingNamesJson(retype)}}};
}
