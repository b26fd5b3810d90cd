// The proxy of the cloud stores' requests, through a loopback CONNECT proxy that records
// every tunnel it opens: the one setup.ini names ([Http] Proxy), else the system's (on
// Linux the environment), which never takes loopback addresses.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QScopeGuard>

#include "config/IniFile.h"
#include "net/FtpClient.h"
#include "net/HttpClients.h"
#include "net/HttpProxy.h"
#include "stores/dingtalk/DingtalkUploader.h"
#include "support/ByteFiles.h"
#include "support/ConnectProxyFixture.h"
#include "support/DingtalkStoreFixture.h"
#include "support/FtpServerFixture.h"
#include "support/HttpsFakeFixture.h"
#include "support/QtPrinters.h"

namespace {

// The proxy variables of the environment, cleared for a test and put back after it.
class ProxyEnvironment {
public:
    ProxyEnvironment() {
        for (const char* name : kNames) {
            saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qunsetenv(name);
        }
    }
    ~ProxyEnvironment() {
        for (const auto& [name, value, set] : saved_) set ? qputenv(name, value) : qunsetenv(name);
    }

private:
    static constexpr const char* kNames[] = {"https_proxy", "HTTPS_PROXY", "all_proxy",  "ALL_PROXY",
                                             "no_proxy",    "NO_PROXY",    "http_proxy", "ftp_proxy"};
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    QList<Saved> saved_;
};

class HttpProxyTest : public DingtalkStoreTest {
protected:
    // setup.ini as the installation writes it, naming the proxy; the settings read from it.
    void UseSetupIni(const QString& proxy) {
        Ding().WriteSetupIni(ProgramFolder());
        IniFile(ProgramFolder() + QStringLiteral("/setup.ini"))
            .WriteString(QStringLiteral("Http"), QStringLiteral("Proxy"), proxy);
        setup_ = LoadSetupSettings(ProgramFolder());
    }

    ProxyEnvironment environment_;
};

TEST_F(HttpProxyTest, TheProxyOfSetupIniCarriesEveryCallOfTheStore) {
    ConnectProxyFixture proxy;
    UseSetupIni(proxy.Url());
    ASSERT_EQ(setup_.httpProxy, proxy.Url());
    UseUserSettings();

    ASSERT_TRUE(Preparation().DingtalkPrepare().IsSuccess()) << ErrorTexts().toStdString();
    const QByteArray bytes = PatternBytes(1'048'576 + 10, 3);
    ASSERT_TRUE(Uploader().DingtalkUploadFile(BakFile(QStringLiteral("a.jpg"), bytes)).IsSuccess())
        << ErrorTexts().toStdString();

    EXPECT_EQ(Ding().FileIn(Settings().dingtalk.D_folderid, QStringLiteral("a.jpg")), bytes);
    // Every tunnel went to the fake; the token, the listing and the parts all went through one.
    const QStringList requests = proxy.Requests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.filter(QStringLiteral("CONNECT 127.0.0.1:%1").arg(Fake().Port())).size(), requests.size())
        << requests.join(u'\n').toStdString();
    EXPECT_EQ(Count(QStringLiteral("oss_part")), 2);
}

TEST_F(HttpProxyTest, AProxyThatIsNotThereIsALostLineNotARefusal) {
    QString gone;
    {
        const ConnectProxyFixture proxy;
        gone = proxy.Url();
    }
    UseSetupIni(gone);
    UseUserSettings();

    const DingtalkOutcome outcome = Preparation().DingtalkPrepare();

    EXPECT_EQ(outcome.kind, OutcomeKind::Network) << outcome.detail.toStdString();
    EXPECT_TRUE(outcome.detail.contains(QStringLiteral("Error sending data"))) << outcome.detail.toStdString();
    EXPECT_TRUE(Fake().Requests().isEmpty());
}

// Without [Http] Proxy the environment's proxy is used, as curl would use it, but a loopback
// address (the program's stand-ins, a local relay) never goes through it. The name the fake
// is reached by here resolves nowhere: only the proxy knows it.
TEST(HttpProxyEnvironmentTest, TheEnvironmentsProxyIsUsedExceptForLoopbackAddresses) {
    ProxyEnvironment environment;
    HttpsFakeFixture fake({.certHosts = QStringLiteral("drive.proxied.invalid,127.0.0.1,localhost")});
    ConnectProxyFixture proxy({QStringLiteral("drive.proxied.invalid=127.0.0.1")});
    SetupSettings setup;
    fake.ApplyTo(setup);
    qputenv("https_proxy", proxy.Url().toUtf8());
    qputenv("no_proxy", "corp.invalid");
    HttpClient client(DingtalkTConfig(setup));

    const HttpResponse viaProxy =
        client.Get(QStringLiteral("https://drive.proxied.invalid:%1/test/bytes?size=10").arg(fake.Port()));
    EXPECT_EQ(viaProxy.statusCode, 200);
    for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
        const HttpResponse direct =
            client.Get(QStringLiteral("https://%1:%2/test/bytes?size=10").arg(host).arg(fake.Port()));
        EXPECT_EQ(direct.statusCode, 200) << host.toStdString();
    }

    EXPECT_EQ(proxy.Requests(), QStringList{QStringLiteral("CONNECT drive.proxied.invalid:%1").arg(fake.Port())});
    EXPECT_EQ(fake.Requests(QStringLiteral("test_bytes")).size(), 3);

    // "*" exempts every host, as curl reads the environment.
    qputenv("no_proxy", "corp.invalid,*");
    EXPECT_EQ(HttpProxy(QString()).Proxy(), QByteArray());
}

// An HTTP proxy knows no APPE, SIZE or rename: the FTP server is always reached directly,
// whatever proxy the environment names.
TEST(HttpProxyEnvironmentTest, TheFtpServerIsReachedDirectlyWhateverTheEnvironmentsProxy) {
    ProxyEnvironment environment;
    FtpServerFixture server;
    ConnectProxyFixture proxy;
    qputenv("all_proxy", proxy.Url().toUtf8());
    qputenv("ftp_proxy", proxy.Url().toUtf8());
    FtpClient client;

    client.Connect(server.Host(), server.Port(), server.User(), server.Password());
    QBuffer bytes;
    bytes.setData("picture");
    bytes.open(QIODevice::ReadOnly);
    client.Store(QStringLiteral("a.jpg"), bytes);

    EXPECT_EQ(client.Size(QStringLiteral("a.jpg")), std::optional<qint64>(7));
    EXPECT_EQ(proxy.Requests(), QStringList());
}

}  // namespace
