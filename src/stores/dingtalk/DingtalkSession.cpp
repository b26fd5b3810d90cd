#include "stores/dingtalk/DingtalkSession.h"

#include <QUrl>
#include <chrono>

#include "base/AppError.h"
#include "config/SettingsFile.h"
#include "net/AnswerQuote.h"
#include "net/HttpClients.h"
#include "net/HttpError.h"
#include "net/JsonAnswer.h"
#include "stores/FailureKind.h"

namespace {

constexpr QLatin1StringView kHidden("***");

}  // namespace

std::function<void(QStringView key)> DingtalkConfigWriter(const QString& programFolder,
                                                          const ServiceSettings& settings) {
    // The folder is captured by value but the settings by reference: the returned function must
    // not outlive them, and a field has to be set before its key is written.
    return [programFolder, &settings](QStringView key) { WriteServiceKeys(programFolder, settings, {key}); };
}

qint64 DingtalkSession::SteadyMs() const {
    if (env_.steadyMs) return env_.steadyMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

DingtalkSession::DingtalkSession(DingtalkEnv env)
    : env_(std::move(env)),
      tClient_(std::make_unique<HttpClient>(DingtalkTConfig(env_.setup))),
      ossClient_(std::make_unique<HttpClient>(DingtalkOssConfig(env_.setup))),
      commitClient_(std::make_unique<HttpClient>(DingtalkConfig(env_.setup))) {
    WireStopChecks(*tClient_);
    WireStopChecks(*ossClient_);
    WireStopChecks(*commitClient_);
}

DingtalkSession::~DingtalkSession() = default;

void DingtalkSession::WireStopChecks(HttpClient& client) {
    client.SetBudget(env_.budget);
    const HttpProgress stopOnly = [this](qint64, qint64) { return !StopRequested(); };
    client.SetSendProgress(stopOnly);
    client.SetReceiveProgress(stopOnly);
}

void DingtalkSession::RequestAbort() {
    tClient_->RequestAbort();
    ossClient_->RequestAbort();
    commitClient_->RequestAbort();
}

QString DingtalkSession::ApiUrl(const QString& path, const QString& query) const {
    QString url = QStringLiteral("https://") + env_.setup.dingtalkApiHost + path;
    if (!query.isEmpty()) url += QLatin1Char('?') + query;
    return url;
}

QString DingtalkSession::LegacyApiUrl(const QString& path, const QString& query) const {
    QString url = QStringLiteral("https://") + env_.setup.dingtalkLegacyApiHost + path;
    if (!query.isEmpty()) url += QLatin1Char('?') + query;
    return url;
}

QString DingtalkSession::UnionQuery() const {
    return QStringLiteral("unionId=") + Encoded(env_.settings.dingtalk.D_useruid);
}

// Percent-encoding leaves plain ASCII, so the Latin-1 conversion loses nothing: "a b/c" becomes
// "a%20b%2Fc".
QString DingtalkSession::Encoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

void DingtalkSession::UseToken(HttpClient& client) {
    // The token is read from the settings at this call, so a renewed one reaches the client only
    // through another call.
    client.AddHeader(QByteArrayLiteral("x-acs-dingtalk-access-token"), env_.settings.dingtalk.D_access_token.toUtf8());
}

void DingtalkSession::WriteKey(QStringView key) const {
    if (env_.writeKey) env_.writeKey(key);
}

void DingtalkSession::RecordError(const QString& code, const QString& message) const {
    if (env_.errorRecord) env_.errorRecord(code, Redact(message));
}

void DingtalkSession::RecordCaught(const QString& code, const std::exception& e) const {
    if (!IsStop(e) && StoreRecordsFailure(e)) RecordError(code, ErrorText(e));
}

bool DingtalkSession::IsStop(const std::exception& e) const {
    // Both conditions count: an abort that nobody asked for is still recorded as a failure.
    return FailureKindOf(e) == OutcomeKind::Stopped && StopRequested();
}

QString DingtalkSession::Redact(QString text) const {
    const DingtalkSettings& s = env_.settings.dingtalk;
    // Empty secrets are skipped because replacing an empty string would insert the mark between
    // all characters of the text.
    for (const QString& secret : {s.D_access_token, s.D_clientsecret})
        if (!secret.isEmpty()) text.replace(secret, kHidden);
    for (const QString& signature : signatures_) text.replace(signature, kHidden);
    return text;
}

QString DingtalkSession::Quoted(const QByteArray& body) const {
    // Redacted before the cut, so no part of a secret is left where the cut falls.
    return AnswerQuote::Cut(Redact(QString::fromUtf8(body)));
}

QByteArray DingtalkSession::Answer(const HttpResponse& response) {
    const std::optional<QJsonObject> answer = JsonAnswer::Object(response.body);
    // A body that is not a JSON object leaves the flag as it was.
    if (!answer) return response.body;
    const auto refusal = [](const QString& code) { return code == u"40014" || code == u"42001"; };
    if (JsonAnswer::Text(answer->value(u"code")) == u"InvalidAuthentication" ||
        refusal(JsonAnswer::Text(answer->value(u"errcode"))) || refusal(JsonAnswer::Text(answer->value(u"sub_code"))))
        tokenRefused_ = true;
    return response.body;
}

void DingtalkSession::RememberSignature(const QString& value) {
    // "OSS <key id>:<signature>": the whole value and the signature alone (an error body
    // of object storage may quote the signature it was given).
    QStringList parts{value};
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0 && colon + 1 < value.size()) parts.append(value.mid(colon + 1));
    // Short parts are left out, as blanking them would garble unrelated text. "OSS k:abcd" is kept
    // whole with its 10 characters, while "abcd" alone is not.
    for (const QString& part : parts)
        if (part.size() >= 8 && !signatures_.contains(part)) signatures_.append(part);
}
