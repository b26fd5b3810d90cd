#include "stores/baidu/BaiduSession.h"

#include "config/SettingsFile.h"
#include "config/SetupSettings.h"
#include "net/HttpClients.h"
#include "stores/baidu/BaiduJson.h"
#include "stores/baidu/BaiduTexts.h"

std::function<void(std::initializer_list<QStringView>)> BaiduConfigWriter(const QString& programFolder,
                                                                          const ServiceSettings& settings) {
    return [programFolder, &settings](std::initializer_list<QStringView> keys) {
        WriteServiceKeys(programFolder, settings, keys);
    };
}

BaiduSession::BaiduSession(const SetupSettings& setup)
    : setup_(setup), apiClient_(MakeBaiduNetdiskT(setup)), transferClient_(MakeBaiduNetdisk(setup)) {
    const HttpProgress stopOnly = [this](qint64, qint64) { return !StopRequested(); };
    apiClient_->SetSendProgress(stopOnly);
    apiClient_->SetReceiveProgress(stopOnly);
    FollowTransfer(true, {});
}

BaiduSession::~BaiduSession() = default;

void BaiduSession::StartRun(BaiduEnv env) {
    env_.emplace(std::move(env));
    tokenRefused_ = false;
    tokenRenewed_ = false;
    apiClient_->ClearAbortRequest();
    transferClient_->ClearAbortRequest();
    apiClient_->SetBudget(env_->budget);
    transferClient_->SetBudget(env_->budget);
}

void BaiduSession::RequestAbort() {
    apiClient_->RequestAbort();
    transferClient_->RequestAbort();
}

void BaiduSession::FollowTransfer(bool sending, std::function<void(qint64, qint64)> bytes) {
    const HttpProgress stopOnly = [this](qint64, qint64) { return !StopRequested(); };
    const HttpProgress carrying = [this, bytes = std::move(bytes)](qint64 length, qint64 count) {
        // The stop check comes first, so no byte count is reported once a stop is asked; returning
        // false ends the request.
        if (StopRequested()) return false;
        if (bytes) bytes(length, count);
        return true;
    };
    transferClient_->SetSendProgress(sending ? carrying : stopOnly);
    transferClient_->SetReceiveProgress(sending ? stopOnly : carrying);
}

void BaiduSession::RecordError(const QString& code, const QString& message) const {
    if (env_ && env_->errorRecord) env_->errorRecord(code, message);
}

QString BaiduSession::Api(const QString& method, const QString& path) const {
    return QStringLiteral("https://") + setup_.baiduApiHost + path + QStringLiteral("?method=") + method + TokenQuery();
}

QString BaiduSession::TokenQuery() const {
    // The token is read on every call, so an address built after a renewal carries the new one.
    // The leading "&" means a parameter must already stand before it.
    return QStringLiteral("&access_token=") + BaiduTexts::QueryValue(Settings().baidu.B_N_access_token);
}

void BaiduSession::NoteTokenRefusal(const QJsonObject& answer) {
    if (BaiduJson::RefusesToken(answer)) tokenRefused_ = true;
}
