/*
 * Runs the Python HTTPS fake as a child process and steers it through HTTPS control calls. The
 * constructor starts it with a command line built from the options; the log and the CA file live
 * in a temporary folder shared with that process. Most methods go through Control, which turns an
 * answer other than 200 into a test failure and an empty body, so that their parsed results are
 * then empty or 0. ApplyTo and WriteSetupIni give the program under test the same CA, hosts and
 * credentials, once as a struct and once as an ini file.
 */
#include "support/HttpsFakeFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <iostream>

#include "config/IniFile.h"
#include "support/FakeControlCall.h"
#include "support/TestSetup.h"

namespace {

QStringList FakeArguments(const HttpsFakeOptions& options, const QString& dir) {
    QStringList args{QStringLiteral(YINGCE_PEERS_DIR "/https_fake/https_fake.py"), QStringLiteral("--dir"), dir};
    // The keys the fixture hands the program, so the fake never checks against others.
    args << QStringLiteral("--app-key") << HttpsFakeFixture::AppKey() << QStringLiteral("--secret-key")
         << HttpsFakeFixture::SecretKey();
    // An empty option adds no argument at all, so the script falls back to its own default instead
    // of taking an empty text as the value.
    if (!options.certHosts.isEmpty()) args << QStringLiteral("--cert-hosts") << options.certHosts;
    if (!options.downloadUserAgent.isEmpty()) args << QStringLiteral("--download-ua") << options.downloadUserAgent;
    if (!options.host.isEmpty()) args << QStringLiteral("--host") << options.host;
    return args;
}

// Bytes that are no JSON object, such as the empty body of a failed control call, give an empty
// object. The value() calls chained on it then yield an empty array or 0.
QJsonObject ParseObject(const QByteArray& body) { return QJsonDocument::fromJson(body).object(); }

}  // namespace

// Members are built in declaration order: dir_ has to come before peer_, whose arguments and log
// path lie in it, and it is removed only after peer_ is gone. An empty host is not passed to the
// script, so the address used here must equal the script's default, or Host() would name an
// address where nobody listens.
HttpsFakeFixture::HttpsFakeFixture(HttpsFakeOptions options)
    : address_(options.host.isEmpty() ? QStringLiteral("127.0.0.1") : options.host),
      peer_(QStringLiteral("HTTPS fake"), FakeArguments(options, dir_.path()),
            dir_.filePath(QStringLiteral("fake.log")), options.launcher) {}

HttpsFakeFixture::~HttpsFakeFixture() {
    // Stopped before the log is read, so that the printed text includes what the fake wrote up to
    // its end. The folder still exists here, because members are destroyed after this body.
    Stop();
    if (::testing::Test::HasFailure() || qEnvironmentVariableIsSet("HTTPS_FAKE_SHOW_LOG"))
        std::cerr << "HTTPS fake log:\n" << Log().toStdString() << std::endl;
}

bool HttpsFakeFixture::IsRunning() const { return peer_.IsRunning(); }

void HttpsFakeFixture::Stop() { peer_.Stop(); }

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
    // One fake plays all three hosts, so each key gets the same address and port.
    for (const QString& key : {QStringLiteral("OAuthHost"), QStringLiteral("ApiHost"), QStringLiteral("UploadHost")})
        ini.WriteString(QStringLiteral("Baidu"), key, Host());
    AddTestTransferKeys(ini);
}

QByteArray HttpsFakeFixture::Control(const QByteArray& method, const QString& path, const QJsonObject& body) const {
    // A GET drops the body argument; a POST called without one still sends "{}".
    const QByteArray json = method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    const FakeControlAnswer answer = FakeControlCall(BaseUrl() + path, CaFile(), method, json);
    // ADD_FAILURE marks the test as failed but does not end it, so the caller goes on with an
    // empty answer.
    if (answer.status != 200)
        ADD_FAILURE() << "control call " << path.toStdString() << " failed: " << answer.status << " "
                      << answer.error.toStdString() << " " << answer.body.toStdString();
    return answer.status == 200 ? answer.body : QByteArray();
}

QJsonArray HttpsFakeFixture::Requests(const QString& route) const {
    // The route is added unescaped, so it has to be plain query text such as "webhook".
    const QString query = route.isEmpty() ? QString() : QStringLiteral("?route=") + route;
    return ParseObject(Control("GET", QStringLiteral("/__control/requests") + query)).value(u"requests").toArray();
}

void HttpsFakeFixture::Reset() const { Control("POST", QStringLiteral("/__control/reset")); }

int HttpsFakeFixture::MostRequestsAtOnce() const {
    return ParseObject(Control("GET", QStringLiteral("/__control/concurrency"))).value(u"most").toInt();
}

void HttpsFakeFixture::Fail(const QJsonObject& fault) const {
    Control("POST", QStringLiteral("/__control/fault"), fault);
}

void HttpsFakeFixture::ClearFaults() const { Control("POST", QStringLiteral("/__control/faults/clear")); }

void HttpsFakeFixture::AddBaiduCode(const QString& code) const {
    Control("POST", QStringLiteral("/__control/baidu/code"), {{QStringLiteral("code"), code}});
}

QJsonObject HttpsFakeFixture::IssueBaiduToken() const {
    return ParseObject(Control("POST", QStringLiteral("/__control/baidu/token")));
}

void HttpsFakeFixture::ExpireBaiduTokens(const QString& accessToken) const {
    QJsonObject body;
    // The key is left out instead of being sent empty: the body "{}" is the request to expire
    // every token.
    if (!accessToken.isEmpty()) body.insert(QStringLiteral("access_token"), accessToken);
    Control("POST", QStringLiteral("/__control/baidu/expire"), body);
}

qint64 HttpsFakeFixture::SeedBaiduFile(const QString& path, const QByteArray& data) const {
    // The bytes travel as base64 because a JSON string holds text, not arbitrary bytes. An answer
    // without an fs_id gives 0.
    const QJsonObject body{{QStringLiteral("path"), path},
                           {QStringLiteral("content_b64"), QString::fromLatin1(data.toBase64())}};
    return ParseObject(Control("POST", QStringLiteral("/__control/baidu/seed"), body)).value(u"fs_id").toInteger();
}

QList<qint64> HttpsFakeFixture::SeedBaiduFiles(const QList<std::pair<QString, QByteArray>>& files) const {
    QJsonArray list;
    for (const auto& [path, data] : files)
        list.append(QJsonObject{{QStringLiteral("path"), path},
                                {QStringLiteral("content_b64"), QString::fromLatin1(data.toBase64())}});
    const QJsonArray ids =
        ParseObject(Control("POST", QStringLiteral("/__control/baidu/seed_many"), {{QStringLiteral("files"), list}}))
            .value(u"fs_ids")
            .toArray();
    // The ids belong to the files by position. After a failed call the list is empty, so check its
    // size before indexing into it.
    QList<qint64> result;
    for (const QJsonValue& id : ids) result.append(id.toInteger());
    return result;
}

void HttpsFakeFixture::AlterBaiduFile(const QString& path, const QByteArray& data) const {
    Control("POST", QStringLiteral("/__control/baidu/alter"),
            {{QStringLiteral("path"), path}, {QStringLiteral("content_b64"), QString::fromLatin1(data.toBase64())}});
}

void HttpsFakeFixture::DeleteBaiduFile(const QString& path) const {
    Control("POST", QStringLiteral("/__control/baidu/delete"), {{QStringLiteral("path"), path}});
}

std::optional<QByteArray> HttpsFakeFixture::BaiduFile(const QString& path) const {
    // Every byte but the unreserved ones encoded: a "+" left as it is would read as a space.
    const QString query = QStringLiteral("path=") + QString::fromLatin1(QUrl::toPercentEncoding(path));
    // Calls the channel directly, not through Control, because a 404 is a normal answer here: a
    // test may ask whether a file is absent.
    const FakeControlAnswer answer =
        FakeControlCall(BaseUrl() + QStringLiteral("/__control/baidu/file?") + query, CaFile(), "GET");
    if (answer.status == 200) return answer.body;
    // A file of zero bytes has already returned as a present but empty array; nullopt without a
    // failure means no such file. Any other status gives nullopt too, but fails the test.
    if (answer.status != 404) ADD_FAILURE() << "control call for " << path.toStdString() << " failed";
    return std::nullopt;
}

QJsonArray HttpsFakeFixture::BaiduFiles() const {
    return ParseObject(Control("GET", QStringLiteral("/__control/baidu/files"))).value(u"files").toArray();
}

QJsonArray HttpsFakeFixture::BaiduUploads() const {
    return ParseObject(Control("GET", QStringLiteral("/__control/baidu/uploads"))).value(u"uploads").toArray();
}
