#include "base/AppError.h"
#include "base/DateText.h"
#include "config/SetupSettings.h"
#include "logs/LocationCodes.h"
#include "net/AnswerQuote.h"
#include "stores/baidu/BaiduJson.h"
#include "stores/baidu/BaiduSession.h"
#include "stores/baidu/BaiduTexts.h"

namespace {

// A token counts as too old from this many calendar days after the day it was obtained.
constexpr qint64 kTokenDays = 30;

const QString kTokenFailed = QStringLiteral("获取Token失败！详细信息：");

QString TokenAddress(const SetupSettings& setup, const QString& grant) {
    using BaiduTexts::QueryValue;
    return QStringLiteral("https://") + setup.baiduOAuthHost + QStringLiteral("/oauth/2.0/token?") + grant +
           QStringLiteral("&client_id=") + QueryValue(setup.baiduAppKey) + QStringLiteral("&client_secret=") +
           QueryValue(setup.baiduSecretKey);
}

}  // namespace

QString BaiduSession::HttpGet(const QString& url) {
    try {
        return apiClient_->Get(url).Text();
    } catch (const std::exception& e) {
        // The client's texts never carry the address, so no token reaches the log.
        RecordError(LocationCode::kHttpGet, ErrorText(e));
        return {};
    }
}

QString BaiduSession::GetToken(int kind) {
    BaiduSettings& settings = Settings().baidu;
    using BaiduTexts::QueryValue;
    const QString grant =
        kind == 0 ? QStringLiteral("grant_type=authorization_code&code=") + QueryValue(settings.B_N_code) +
                        QStringLiteral("&redirect_uri=oob")
                  : QStringLiteral("grant_type=refresh_token&refresh_token=") + QueryValue(settings.B_N_refresh_token);
    try {
        const QString body = HttpGet(TokenAddress(setup_, grant));
        const std::optional<QJsonObject> answer = BaiduJson::Object(body.toUtf8());
        if (!answer) return kTokenFailed + AnswerQuote::Cut(body);
        if (answer->contains(u"access_token")) {
            const QString token = BaiduJson::Text(answer->value(u"access_token"));
            if (token.isEmpty()) return QStringLiteral("获取Token失败！Token为空！");
            settings.B_N_access_token = token;
            settings.B_N_refresh_token = BaiduJson::Text(answer->value(u"refresh_token"));
            settings.B_N_expires_in = BaiduJson::Text(answer->value(u"expires_in")).toInt();
            settings.B_N_date_token = DateText::DateTime(Now());
            env_->writeKeys({u"B_N_access_token", u"B_N_refresh_token", u"B_N_expires_in", u"B_N_date_token"});
            return {};
        }
        if (answer->contains(u"error"))
            return kTokenFailed + BaiduJson::Text(answer->value(u"error")) + QLatin1Char('[') +
                   BaiduJson::Text(answer->value(u"error_description")) + QLatin1Char(']');
        return kTokenFailed + AnswerQuote::Cut(body);
    } catch (const std::exception& e) {
        const QString message = ErrorText(e);
        RecordError(LocationCode::kTokenRequest, message);
        return kTokenFailed + message;
    }
}

QString BaiduSession::CheckToken() {
    const BaiduSettings& settings = Settings().baidu;
    if (settings.B_N_code.isEmpty()) return QStringLiteral("授权码为空，请重新输入！");
    if (settings.B_N_access_token.isEmpty()) return GetToken(0);
    if (settings.B_N_date_token.isEmpty()) return GetToken(1);
    const QDate tokenDay = DateText::ReadStored(settings.B_N_date_token).date();
    if (!tokenDay.isValid()) {
        // The stored token is still tried: the next answer tells whether it works.
        RecordError(LocationCode::kTokenAge, QStringLiteral("无法识别Token日期：") + settings.B_N_date_token);
        return {};
    }
    if (Now().date() >= tokenDay.addDays(kTokenDays)) return GetToken(1);
    return {};
}
