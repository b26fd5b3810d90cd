/*
 * Answers the windows' two login requests: what login is saved, and a new one to test, save and
 * use. Handle first makes sure that Open has named the data module, then reads the saved login or,
 * if nothing is busy, connects with the typed one. Errors thrown by the database steps become
 * failed answers with a text for the window.
 */
#include "app/ChannelLoginRequests.h"

#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "channel/ServiceRequests.h"
#include "config/SettingsFile.h"
#include "config/SetupSettings.h"
#include "db/DataModule.h"
#include "db/DbLoginSteps.h"
#include "db/OdbcOptions.h"
#include "db/ProfileDatabase.h"
#include "logs/LogWriter.h"

namespace {

// A missing field or one that is not a string gives an empty string.
QString Field(const QJsonObject& fields, const char* name) { return fields.value(QLatin1String(name)).toString(); }

}  // namespace

ChannelLoginRequests::ChannelLoginRequests(const ProcessValues& values, const SetupSettings& setup,
                                           const LogWriter& log, std::function<void()> loginAgain)
    : values_(values), setup_(setup), log_(log), loginAgain_(std::move(loginAgain)) {}

bool ChannelLoginRequests::Handles(const QString& name) {
    return name == ServiceRequest::kDbLogin || name == ServiceRequest::kDbConnect;
}

// Reading the saved login is allowed while busy; only a change is refused. Any name other than
// kDbLogin ends in Connect, so callers must ask Handles first.
ChannelAnswer ChannelLoginRequests::Handle(const QString& name, const QJsonObject& fields, const QString& busy) {
    if (!data_.load()) return {false, QStringLiteral("服务尚未就绪，请稍候再试！"), {}};
    if (name == ServiceRequest::kDbLogin) return Saved();
    if (!busy.isEmpty()) return {false, busy, {}};
    return Connect(fields);
}

ChannelAnswer ChannelLoginRequests::Saved() {
    // The product is sent even when no login has been saved; the other fields are then absent.
    QJsonObject fields{{QStringLiteral("product"), ReadSoftId(values_.programFolder)}};
    try {
        if (const std::optional<SavedConnection> saved =
                ReadSavedConnection(data_.load()->Pool(), values_.profileDefName, log_)) {
            fields.insert(QStringLiteral("server"), saved->server);
            fields.insert(QStringLiteral("database"), saved->database);
            fields.insert(QStringLiteral("user"), saved->user);
            // Only whether a password exists is told. The window can therefore send it back empty,
            // which Connect takes as "unchanged".
            fields.insert(QStringLiteral("passwordSet"), !saved->password.isEmpty());
        }
    } catch (const std::exception& e) {
        return {false, QStringLiteral("读取保存的数据库登录失败！详细信息：") + ErrorText(e), {}};
    }
    return {true, QString(), fields};
}

// As the dialog of the desktop form does it: the typed login is tested first and saved only
// when it works; the product is remembered beside it.
ChannelAnswer ChannelLoginRequests::Connect(const QJsonObject& fields) {
    // A missing product becomes -1, which keeps it apart from a product numbered 0.
    DbBoxes boxes{Field(fields, "server"), Field(fields, "database"), Field(fields, "user"), Field(fields, "password"),
                  fields.value(QStringLiteral("product")).toInt(-1)};
    DataModule& data = *data_.load();
    try {
        // If only the server was changed, the password arrives empty and the saved one is tested
        // and stored with the new server. With nothing saved it stays empty and the test decides.
        if (boxes.password.isEmpty())
            if (const std::optional<SavedConnection> saved =
                    ReadSavedConnection(data.Pool(), values_.profileDefName, log_))
                boxes.password = saved->password;
        // A failed test throws past the save, so the earlier login stays as it was.
        TestDbLogin(boxes, OdbcOptions::From(setup_));
        SaveDbLogin(data.Pool(), values_.profileDefName, boxes);
    } catch (const std::exception& e) {
        return {false, DbLoginFailureText(e), {}};
    }
    RememberDbLoginProduct(values_, DbLoginProductCode(boxes), log_);
    // Success means saved and asked for: the new login itself may still fail later.
    loginAgain_();
    return {true, QString(), {}};
}
