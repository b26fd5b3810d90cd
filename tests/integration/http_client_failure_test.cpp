/*
 * Drives HttpClient against a local HTTPS fake into requests that end badly, and checks which
 * exception type and message come out. Broken connections, time-outs and refused certificates must
 * surface as HttpTransportError, while an unreadable CA file and an oversized answer are examined
 * as AppError with a text of their own. A test arms a fault on the fake or changes a copy of the
 * trusting configuration, sends one request, and lets ErrorOf turn the exception into a value
 * whose number and text can be read. Several tests also prove the opposite case, so that a refusal
 * is tied to the one setting that changed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cerrno>

#include "net/HttpClient.h"
#include "net/HttpError.h"
#include "support/HttpTestSupport.h"
#include "support/QtPrinters.h"

namespace {

// The error a request throws; a request that succeeds is a test failure.
template <typename Error, typename Request>
std::optional<Error> ErrorOf(Request request) {
    // Only the named type is caught; an exception of another type passes through and GoogleTest
    // reports it. ADD_FAILURE is used because FAIL() returns without a value, which this return
    // type does not allow. The empty optional then stops the caller at its ASSERT_TRUE, before
    // error-> is dereferenced.
    try {
        request();
        ADD_FAILURE() << "the request did not fail";
    } catch (const Error& e) {
        return e;
    }
    return std::nullopt;
}

// GoogleTest builds a new fixture object for each test, so a fault armed on the fake or a file
// left in the folder cannot reach the next one.
class HttpClientFailureTest : public ::testing::Test {
protected:
    QString Url(const QString& path) const { return fake_.BaseUrl() + path; }

    HttpsFakeFixture fake_;
    QTemporaryDir dir_;
};

TEST_F(HttpClientFailureTest, ClosedPortIsATransportFailureWithTheSystemError) {
    // Starting a second fake and stopping it yields a port on which nothing listens any more. The
    // address has to be taken before Stop().
    HttpsFakeFixture closed;
    const QString url = closed.BaseUrl() + QStringLiteral("/test/echo?access_token=121.secret");
    closed.Stop();
    HttpClient client(FakeTrustingConfig(fake_));
    const auto error = ErrorOf<HttpTransportError>([&] { client.Get(url); });
    ASSERT_TRUE(error);
    // The system's own errno is kept as the number, and the same value stands in the brackets of
    // the message.
    EXPECT_EQ(error->ErrorNumber(), ECONNREFUSED);
    EXPECT_TRUE(error->Message().startsWith(QStringLiteral("Error sending data: (%1) ").arg(ECONNREFUSED)))
        << error->Message().toStdString();
    EXPECT_FALSE(error->Message().contains(u"secret")) << error->Message().toStdString();
}

TEST_F(HttpClientFailureTest, CutConnectionsAreTransportFailures) {
    // The fault's first argument selects the endpoint it applies to, so test_echo goes with
    // /test/echo and test_bytes with /test/bytes.
    struct Case {
        const char* name;
        QJsonObject fault;
        QString path;
    };
    const Case cases[] = {
        {"reset before the answer", FakeFault(QStringLiteral("test_echo"), QStringLiteral("drop")),
         QStringLiteral("/test/echo")},
        {"body shorter than announced", FakeFault(QStringLiteral("test_bytes"), QStringLiteral("truncate")),
         QStringLiteral("/test/bytes?size=100000")},
    };
    HttpClient client(FakeTrustingConfig(fake_));
    for (const Case& c : cases) {
        // Armed inside the loop, just before its request, because a fault is used up by one
        // request by default.
        fake_.Fail(c.fault);
        const auto error = ErrorOf<HttpTransportError>([&] { client.Get(Url(c.path)); });
        ASSERT_TRUE(error) << c.name;
        EXPECT_TRUE(error->Message().startsWith(u"Error sending data: ("))
            << c.name << ": " << error->Message().toStdString();
    }
}

TEST_F(HttpClientFailureTest, TruncatedDownloadLeavesNoFile) {
    HttpClient client(FakeTrustingConfig(fake_));
    fake_.Fail(FakeFault(QStringLiteral("test_bytes"), QStringLiteral("truncate")));
    const QString path = dir_.filePath(QStringLiteral("a.jpg"));
    EXPECT_THROW(client.GetToFile(Url(QStringLiteral("/test/bytes?size=3000000")), path), HttpTransportError);
    // Hidden files are listed too, so a partial download kept under a dot name would also be
    // found.
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(HttpClientFailureTest, SilenceLongerThanTheResponseTimeOutGivesUp) {
    HttpClientConfig config = FakeTrustingConfig(fake_);
    // The fake stays silent for 20 s and the client may wait 1 s. Finishing below the 8 s bound
    // therefore means the client's own limit ended the request, with slack for a slow machine.
    config.responseTimeoutMs = 1000;
    HttpClient client(config);
    QElapsedTimer timer;
    timer.start();
    const auto error = ErrorOf<HttpTransportError>([&] { client.Get(Url(QStringLiteral("/test/hang?ms=20000"))); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Message(), QStringLiteral("Error sending data: (12002) The operation timed out"));
    EXPECT_LT(timer.elapsed(), 8000);
}

TEST_F(HttpClientFailureTest, CertificateOfAnUnknownCaIsRefusedAndTrustedThroughCaBundle) {
    HttpClientConfig config = FakeTrustingConfig(fake_);
    // The server and address are the same for both clients; only the bundle differs, so it alone
    // decides between refusal and status 200.
    config.caBundle.clear();  // the system roots only
    HttpClient systemOnly(config);
    const auto error = ErrorOf<HttpTransportError>([&] { systemOnly.Get(Url(QStringLiteral("/test/echo"))); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->ErrorNumber(), HttpErrorNumbers::kSecureFailure) << error->Message().toStdString();
    EXPECT_TRUE(error->Message().startsWith(u"Error sending data: (12175) A security error occurred"));

    HttpClient withBundle(FakeTrustingConfig(fake_));
    EXPECT_EQ(withBundle.Get(Url(QStringLiteral("/test/echo"))).statusCode, 200);
}

TEST_F(HttpClientFailureTest, CaBundleAddsToTheSystemRootsInsteadOfReplacingThem) {
    // A second fake has a CA of its own; it stands for a public site here.
    HttpsFakeFixture publicSite;
    HttpClientConfig config = FakeTrustingConfig(fake_);
    // Replaces the machine's root file with a known one, which puts both sources of trust under
    // the test's control.
    config.systemCaFile = publicSite.CaFile();
    HttpClient both(config);
    EXPECT_EQ(both.Get(Url(QStringLiteral("/test/echo"))).statusCode, 200);
    EXPECT_EQ(both.Get(publicSite.BaseUrl() + QStringLiteral("/test/echo")).statusCode, 200);

    // The counter-check: without the bundle the public site still answers and the first fake is
    // refused, so its acceptance above came from the bundle.
    config.caBundle.clear();
    HttpClient systemOnly(config);
    EXPECT_EQ(systemOnly.Get(publicSite.BaseUrl() + QStringLiteral("/test/echo")).statusCode, 200);
    EXPECT_THROW(systemOnly.Get(Url(QStringLiteral("/test/echo"))), HttpTransportError);
}

TEST_F(HttpClientFailureTest, UnreadableCaBundleIsAClearErrorNotANetworkFailure) {
    HttpClientConfig config = FakeTrustingConfig(fake_);
    config.caBundle = dir_.filePath(QStringLiteral("missing.pem"));
    HttpClient client(config);
    const auto error = ErrorOf<AppError>([&] { client.Get(Url(QStringLiteral("/test/echo"))); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->Message().contains(u"missing.pem")) << error->Message().toStdString();
    EXPECT_FALSE(error->Message().contains(u"Error sending data"));
}

TEST(HttpClientHostCheck, CertificateForAnotherHostIsRefused) {
    // The client trusts this fake's CA, which leaves the host name in the certificate as the
    // reason for the refusal.
    HttpsFakeFixture fake(HttpsFakeOptions{QStringLiteral("other.invalid"), {}});
    HttpClient client(FakeTrustingConfig(fake));
    const auto error = ErrorOf<HttpTransportError>([&] { client.Get(fake.BaseUrl() + QStringLiteral("/test/echo")); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->ErrorNumber(), HttpErrorNumbers::kSecureFailure) << error->Message().toStdString();
}

TEST_F(HttpClientFailureTest, AnswerOverTheMemoryCapIsRefusedWithoutTheToken) {
    HttpClientConfig config = FakeTrustingConfig(fake_);
    config.maxBodyBytes = 1024 * 1024;
    HttpClient client(config);
    // The cap has to hold for either value of the fake's announce switch, with the same message
    // and within the same time.
    for (const char* announce : {"1", "0"}) {
        const QString url = Url(QStringLiteral("/test/huge?size=%1&announce=%2&access_token=121.secret.token")
                                    .arg(64 * 1024 * 1024)
                                    .arg(QLatin1String(announce)));
        QElapsedTimer timer;
        timer.start();
        const auto error = ErrorOf<AppError>([&] { client.Get(url); });
        ASSERT_TRUE(error);
        // The message quotes the configured cap in bytes: 1024 * 1024 = 1048576. The address is
        // quoted too, with the token's value replaced by ***.
        EXPECT_TRUE(error->Message().contains(u"1048576")) << error->Message().toStdString();
        EXPECT_TRUE(error->Message().contains(u"access_token=***")) << error->Message().toStdString();
        EXPECT_FALSE(error->Message().contains(u"secret")) << error->Message().toStdString();
        // Stopped near the cap, not after reading the whole 64 MiB.
        EXPECT_LT(timer.elapsed(), 5000) << "announce=" << announce;
    }
    // Files are not held in memory, so the cap does not apply to them.
    const QString path = dir_.filePath(QStringLiteral("big.bin"));
    // 1,500,000 bytes is above the cap of 1,048,576, so this download would fail if the limit
    // counted for files.
    client.GetToFile(Url(QStringLiteral("/test/bytes?size=1500000")), path);
    EXPECT_EQ(QFileInfo(path).size(), 1500000);
}

TEST_F(HttpClientFailureTest, FaultsOfTheFakeAnswerAsConfigured) {
    HttpClient client(FakeTrustingConfig(fake_));
    fake_.Fail(FakeFault(QStringLiteral("test_echo"), QStringLiteral("html")));
    HttpResponse response = client.Get(Url(QStringLiteral("/test/echo")));
    EXPECT_EQ(response.statusCode, 400);
    EXPECT_TRUE(response.Text().startsWith(u"<html>"));
    EXPECT_EQ(client.Get(Url(QStringLiteral("/test/echo"))).statusCode, 200) << "a fault is used once by default";
}

}  // namespace
