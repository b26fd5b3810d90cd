#include "support/HttpsFakeFixture.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <iostream>

#include "config/IniFile.h"
#include "support/FakeControlCall.h"

namespace {

QStringList FakeArguments(const HttpsFakeOptions& options, const QString& dir) {
    QStringList args{QStringLiteral(YINGCE_PEERS_DIR "/https_fake/https_fake.py"), QStringLiteral("--dir"), dir};
    // The keys the fixture hands the program, so the fake never checks against others.
    args << QStringLiteral("--app-key") << HttpsFakeFixture::AppKey() << QStringLiteral("--secret-key")
         << HttpsFakeFixture::SecretKey();
    if (!options.certHosts.isEmpty()) args << QStringLiteral("--cert-hosts") << options.certHosts;
    if (!options.downloadUserAgent.isEmpty()) args << QStringLiteral("--download-ua") << options.downloadUserAgent;
    if (!options.host.isEmpty()) args << QStringLiteral("--host") << options.host;
    return args;
}

QJsonObject ParseObject(const QByteArray& body) { return QJsonDocument::fromJson(body).object(); }

}  // namespace

HttpsFakeFixture::HttpsFakeFixture(HttpsFakeOptions options)
    : address_(options.host.isEmpty() ? QStringLiteral("127.0.0.1") : options.host) {
    process_ = std::make_unique<QProcess>();
    // The log goes to a file: a pipe nobody reads would fill up and stall the fake.
    process_->setStandardErrorFile(dir_.filePath(QStringLiteral("fake.log")));
    QStringList command = options.launcher;
    command << QStringLiteral("/usr/bin/python3") << FakeArguments(options, dir_.path());
    process_->start(command.takeFirst(), command);
    if (!process_->waitForStarted(10000)) {
        ADD_FAILURE() << "HTTPS fake did not start: " << process_->errorString().toStdString();
        return;
    }
    const QDeadlineTimer deadline(20000);
    while (!process_->canReadLine() && !deadline.hasExpired() && process_->state() == QProcess::Running)
        process_->waitForReadyRead(200);
    port_ = QString::fromUtf8(process_->readLine()).trimmed().toInt();
    if (port_ <= 0) ADD_FAILURE() << "HTTPS fake gave no port; log:\n" << Log().toStdString();
}

HttpsFakeFixture::~HttpsFakeFixture() {
    Stop();
    if (::testing::Test::HasFailure() || qEnvironmentVariableIsSet("HTTPS_FAKE_SHOW_LOG"))
        std::cerr << "HTTPS fake log:\n" << Log().toStdString() << std::endl;
}

bool HttpsFakeFixture::IsRunning() const { return process_ && process_->state() == QProcess::Running; }

void HttpsFakeFixture::Stop() {
    if (!IsRunning()) return;
    process_->terminate();
    if (!process_->waitForFinished(5000)) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

QString HttpsFakeFixture::Log() const {
    QFile file(dir_.filePath(QStringLiteral("fake.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void HttpsFakeFixture::ApplyTo(SetupSettings& setup) const {
    setup.caBundle = CaFile();
    setup.baiduAppId = AppId();
    setup.baiduAppKey = AppKey();
    setup.baiduSecretKey = SecretKey();
    setup.baiduOAuthHost = Host();
    setup.baiduApiHost = Host();
    setup.baiduUploadHost = Host();
}

void HttpsFakeFixture::WriteSetupIni(const QString& folder) const {
    const IniFile ini(folder + QStringLiteral("/setup.ini"));
    ini.WriteString(QStringLiteral("Http"), QStringLiteral("CaBundle"), CaFile());
    ini.WriteString(QStringLiteral("Baidu"), QStringLiteral("AppId"), AppId());
    ini.WriteString(QStringLiteral("Baidu"), QStringLiteral("AppKey"), AppKey());
    ini.WriteString(QStringLiteral("Baidu"), QStringLiteral("SecretKey"), SecretKey());
    for (const QString& key : {QStringLiteral("OAuthHost"), QStringLiteral("ApiHost"), QStringLiteral("UploadHost")})
        ini.WriteString(QStringLiteral("Baidu"), key, Host());
}

QByteArray HttpsFakeFixture::Call(const QByteArray& method, const QString& path, const QJsonObject& body) const {
    const QByteArray json = method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    const FakeControlAnswer answer = FakeControlCall(BaseUrl() + path, CaFile(), method, json);
    if (answer.status != 200)
        ADD_FAILURE() << "control call " << path.toStdString() << " failed: " << answer.status << " "
                      << answer.error.toStdString() << " " << answer.body.toStdString();
    return answer.status == 200 ? answer.body : QByteArray();
}

QJsonArray HttpsFakeFixture::Requests(const QString& route) const {
    const QString query = route.isEmpty() ? QString() : QStringLiteral("?route=") + route;
    return ParseObject(Call("GET", QStringLiteral("/__control/requests") + query)).value(u"requests").toArray();
}

void HttpsFakeFixture::Reset() const { Call("POST", QStringLiteral("/__control/reset")); }

void HttpsFakeFixture::Fail(const QJsonObject& fault) const { Call("POST", QStringLiteral("/__control/fault"), fault); }

void HttpsFakeFixture::ClearFaults() const { Call("POST", QStringLiteral("/__control/faults/clear")); }

void HttpsFakeFixture::AddBaiduCode(const QString& code) const {
    Call("POST", QStringLiteral("/__control/baidu/code"), {{QStringLiteral("code"), code}});
}

QJsonObject HttpsFakeFixture::IssueBaiduToken() const {
    return ParseObject(Call("POST", QStringLiteral("/__control/baidu/token")));
}

void HttpsFakeFixture::ExpireBaiduTokens(const QString& accessToken) const {
    QJsonObject body;
    if (!accessToken.isEmpty()) body.insert(QStringLiteral("access_token"), accessToken);
    Call("POST", QStringLiteral("/__control/baidu/expire"), body);
}

qint64 HttpsFakeFixture::SeedBaiduFile(const QString& path, const QByteArray& data) const {
    const QJsonObject body{{QStringLiteral("path"), path},
                           {QStringLiteral("content_b64"), QString::fromLatin1(data.toBase64())}};
    return ParseObject(Call("POST", QStringLiteral("/__control/baidu/seed"), body)).value(u"fs_id").toInteger();
}

QList<qint64> HttpsFakeFixture::SeedBaiduFiles(const QList<std::pair<QString, QByteArray>>& files) const {
    QJsonArray list;
    for (const auto& [path, data] : files)
        list.append(QJsonObject{{QStringLiteral("path"), path},
                                {QStringLiteral("content_b64"), QString::fromLatin1(data.toBase64())}});
    const QJsonArray ids =
        ParseObject(Call("POST", QStringLiteral("/__control/baidu/seed_many"), {{QStringLiteral("files"), list}}))
            .value(u"fs_ids")
            .toArray();
    QList<qint64> result;
    for (const QJsonValue& id : ids) result.append(id.toInteger());
    return result;
}

void HttpsFakeFixture::AlterBaiduFile(const QString& path, const QByteArray& data) const {
    Call("POST", QStringLiteral("/__control/baidu/alter"),
         {{QStringLiteral("path"), path}, {QStringLiteral("content_b64"), QString::fromLatin1(data.toBase64())}});
}

void HttpsFakeFixture::DeleteBaiduFile(const QString& path) const {
    Call("POST", QStringLiteral("/__control/baidu/delete"), {{QStringLiteral("path"), path}});
}

std::optional<QByteArray> HttpsFakeFixture::BaiduFile(const QString& path) const {
    // Every byte but the unreserved ones encoded: a "+" left as it is would read as a space.
    const QString query = QStringLiteral("path=") + QString::fromLatin1(QUrl::toPercentEncoding(path));
    const FakeControlAnswer answer =
        FakeControlCall(BaseUrl() + QStringLiteral("/__control/baidu/file?") + query, CaFile(), "GET");
    if (answer.status == 200) return answer.body;
    if (answer.status != 404) ADD_FAILURE() << "control call for " << path.toStdString() << " failed";
    return std::nullopt;
}

QJsonArray HttpsFakeFixture::BaiduFiles() const {
    return ParseObject(Call("GET", QStringLiteral("/__control/baidu/files"))).value(u"files").toArray();
}

QJsonArray HttpsFakeFixture::BaiduUploads() const {
    return ParseObject(Call("GET", QStringLiteral("/__control/baidu/uploads"))).value(u"uploads").toArray();
}
