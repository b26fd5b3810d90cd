/*
 * Fetches the update server's JSON answer and decides from it whether a newer release exists.
 * CheckUpdateVersion chains the two halves: GetUpdateInfoText turns a failure into an error record
 * and an empty text, and StatusOf reads an empty or unusable text as NoResult. A failed request
 * and a bad answer therefore look the same to the caller; only the log tells them apart.
 */
#include "update/UpdateCheck.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

#include "base/AppError.h"
#include "config/SetupSettings.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"

namespace UpdateCheck {
namespace {

constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

// A number or a text, as the server writes it; nothing for a missing field or another type.
std::optional<QString> TextField(const QJsonObject& object, QStringView name) {
    const QJsonValue value = object.value(name);
    if (value.isString()) return value.toString();
    // 17 digits keep a release number free of an exponent: 38 becomes "38". A version of 1.5 stays
    // a fraction and is refused later by WholeNumber.
    if (value.isDouble()) return QString::number(value.toDouble(), 'g', 17);
    return std::nullopt;
}

// Blanks around the digits are dropped; an empty text, a fraction or a value beyond 64 bits gives
// nothing.
std::optional<qint64> WholeNumber(const QString& text) {
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    if (ok) return number;
    return std::nullopt;
}

}  // namespace

HttpClientConfig CheckConfig(const SetupSettings& setup) {
    HttpClientConfig config;
    config.name = QStringLiteral("UpdateVersionCheck");
    config.connectTimeoutMs = 3000;
    config.responseTimeoutMs = 10000;
    config.contentType = QByteArrayLiteral("application/json;UTF-8;");
    config.defaultHeaders = {{QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json;")},
                             {QByteArrayLiteral("Accept-Charset"), QByteArrayLiteral("UTF-8")},
                             {QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("UTF-8")},
                             {QByteArrayLiteral("Accept-Language"), QByteArrayLiteral("zh-CN")}};
    config.userAgent = setup.userAgent.toUtf8();
    config.caBundle = setup.caBundle;
    config.proxy = setup.httpProxy;
    config.maxBodyBytes = kMaxAnswerBytes;
    return config;
}

QString GetUpdateInfoText(const QString& address, const SetupSettings& setup, const LogWriter& log) {
    try {
        HttpClient client(CheckConfig(setup));
        const HttpResponse response = client.Get(address);
        // An error page is no update information, whatever it holds.
        if (!response.IsSuccess()) throw AppError(QStringLiteral("HTTP %1").arg(response.statusCode));
        return response.Text();
    } catch (const std::exception& e) {
        log.WriteErrorLog(0, -1, -1, LocationCode::kVersionCheck, ErrorText(e));
        return {};
    }
}

Status StatusOf(const QString& body, qint32 releaseNumber, UpdateInfo* info) {
    if (!body.contains(QStringLiteral("version"))) return Status::NoResult;
    // Text that is not a JSON object gives an empty object here, so the three fields are missing
    // and the result is NoResult.
    const QJsonObject object = QJsonDocument::fromJson(body.toUtf8()).object();
    const std::optional<QString> version = TextField(object, u"version");
    const std::optional<QString> title = TextField(object, u"title");
    const std::optional<QString> content = TextField(object, u"content");
    if (!version || !title || !content) return Status::NoResult;
    const std::optional<qint64> number = WholeNumber(*version);
    // Up to here *info is untouched, so a NoResult leaves the caller's value as it was.
    if (!number) return Status::NoResult;
    *info = UpdateInfo{*version, *title, *content};
    // An equal number is current: against release 37, version 38 is Newer, while 37 and 36 are
    // Current.
    return *number > releaseNumber ? Status::Newer : Status::Current;
}

Status CheckUpdateVersion(const QString& infoAddress, qint32 releaseNumber, const SetupSettings& setup,
                          const LogWriter& log, UpdateInfo* info) {
    return StatusOf(GetUpdateInfoText(infoAddress, setup, log), releaseNumber, info);
}

}  // namespace UpdateCheck
