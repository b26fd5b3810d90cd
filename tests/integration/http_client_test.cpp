/*
 * Drives HttpClient through real HTTPS requests to a local fake server and checks both ends of the
 * exchange. The path in the address picks the fake's behaviour: /test/echo reports the request as
 * it arrived, /test/bytes sends bytes that can be computed again from size and seed, and others
 * give a status, a redirect, a slow answer or silence. What the client sent is read from the
 * echo's answer or, after the call has returned, from the fake's record through LastRequest.
 * Failures without an answer arrive as exceptions derived from AppError, while HTTP error statuses
 * come back as ordinary responses.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <thread>

#include "net/HttpClient.h"
#include "net/HttpError.h"
#include "support/ByteFiles.h"
#include "support/HttpTestSupport.h"
#include "support/PythonPeer.h"
#include "support/QtPrinters.h"

namespace {

// GoogleTest builds this fixture anew for each test, so headers, progress callbacks and an abort
// request left on client_ do not reach the next one.
class HttpClientTest : public ::testing::Test {
protected:
    // The path is joined on as it stands, without escaping, so spaces and Chinese characters reach
    // the client raw and encoding them is the client's work.
    QString Url(const QString& path) const { return fake_.BaseUrl() + path; }

    // Must stay above client_: members are built in the order of declaration, and the client's
    // configuration is made from the running fake.
    HttpsFakeFixture fake_;
    QTemporaryDir dir_;
    HttpClient client_{FakeTrustingConfig(fake_)};
};

// The fake builds its body by the same rule as PatternBytes, so size and seed are enough to
// compare all 300000 bytes without a stored file.
TEST_F(HttpClientTest, GetReturnsBodyStatusAndHeaders) {
    const HttpResponse response = client_.Get(Url(QStringLiteral("/test/bytes?size=300000&seed=7")));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, PatternBytes(300000, 7));
    EXPECT_EQ(response.ContentLength(), 300000);
    // The header holds the MD5 as hex text, which ties the answer's headers to the body that was
    // received with them.
    EXPECT_EQ(QString::fromLatin1(response.Header("content-md5")), Md5Hex(response.body));
}

TEST_F(HttpClientTest, GetToFileWritesOnlySuccessfulAnswers) {
    const QString path = dir_.filePath(QStringLiteral("restored.jpg"));
    const HttpResponse ok = client_.GetToFile(Url(QStringLiteral("/test/bytes?size=2000000&seed=3")), path);
    EXPECT_EQ(ok.statusCode, 200);
    // The bytes went to the file, so the response carries none of them; only an error answer fills
    // the body here.
    EXPECT_TRUE(ok.body.isEmpty());
    EXPECT_EQ(ReadFileBytes(path), PatternBytes(2000000, 3));

    // An error answer is returned as text and leaves the existing file as it was.
    const HttpResponse missing =
        client_.GetToFile(Url(QStringLiteral("/test/status?code=404&body={\"error_code\":31066}")), path);
    EXPECT_EQ(missing.statusCode, 404);
    EXPECT_EQ(missing.Text(), QStringLiteral("{\"error_code\":31066}"));
    EXPECT_EQ(ReadFileBytes(path), PatternBytes(2000000, 3));
    // The listing shows just the target: neither the finished download nor the refused one leaves
    // a second file beside it.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("restored.jpg")});
}

TEST_F(HttpClientTest, MultipartSendsFieldsInOrderAndTheFileAsItIsOnDisk) {
    const QString partFile = dir_.filePath(QStringLiteral("T_BlockList0"));
    // 4 * 1024 * 1024 + 17 = 4194321 bytes, the number given in the "size" field below. The 17
    // extra bytes keep the length off a round block boundary, so a lost or padded tail would
    // change both size and MD5.
    const QByteArray part = PatternBytes(4 * 1024 * 1024 + 17, 5);
    ASSERT_TRUE(WriteFileBytes(partFile, part));
    MultipartForm form;
    form.AddText("path", QStringLiteral("/apps/澄枫映册助手/a b.jpg"))
        .Add("size", "4194321")
        .Add("isdir", "0")
        .Add("block_list", "[\"0123456789abcdef0123456789abcdef\"]")
        .SetFile("file", partFile);

    EXPECT_EQ(client_.PostMultipart(Url(QStringLiteral("/test/echo")), form).statusCode, 200);

    const QJsonObject request = LastRequest(fake_, QStringLiteral("test_echo"));
    EXPECT_EQ(request.value(u"method").toString(), QStringLiteral("POST"));
    EXPECT_FALSE(request.value(u"chunked").toBool()) << "upload hosts refuse chunked bodies";
    EXPECT_TRUE(RequestHeader(request, QStringLiteral("Content-Type")).startsWith(u"multipart/form-data; boundary="));
    const QJsonArray parts = request.value(u"parts").toArray();
    // Stops the test on a wrong count, because the checks below index the parts up to 4.
    ASSERT_EQ(parts.size(), 5);
    const QStringList names{QStringLiteral("path"), QStringLiteral("size"), QStringLiteral("isdir"),
                            QStringLiteral("block_list"), QStringLiteral("file")};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(parts[i].toObject().value(u"name").toString(), names[i]);
    EXPECT_EQ(parts[0].toObject().value(u"value").toString(), QStringLiteral("/apps/澄枫映册助手/a b.jpg"));
    const QJsonObject file = parts[4].toObject();
    // Only the last component of the local path is sent as the file name, not the folder.
    EXPECT_EQ(file.value(u"filename").toString(), QStringLiteral("T_BlockList0"));
    EXPECT_EQ(file.value(u"size").toInteger(), part.size());
    EXPECT_EQ(file.value(u"md5").toString(), Md5Hex(part));
}

// A form without a file is still sent as multipart parts. A file that cannot be found ends the
// call with an error naming its path, and of a kind that callers can tell from a transport
// failure.
TEST_F(HttpClientTest, MultipartWithoutFileAndMissingFile) {
    MultipartForm fields;
    fields.Add("uploadid", "N1-abc").Add("mode", "3");
    client_.PostMultipart(Url(QStringLiteral("/test/echo")), fields);
    const QJsonArray parts = LastRequest(fake_, QStringLiteral("test_echo")).value(u"parts").toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[1].toObject().value(u"value").toString(), QStringLiteral("3"));

    MultipartForm missing;
    missing.SetFile("file", dir_.filePath(QStringLiteral("gone")));
    try {
        // FAIL returns from the test and throws nothing, so the handler below sees only what
        // PostMultipart threw.
        client_.PostMultipart(Url(QStringLiteral("/test/echo")), missing);
        FAIL() << "a missing file was sent";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.Message().contains(dir_.filePath(QStringLiteral("gone")))) << e.Message().toStdString();
        EXPECT_EQ(dynamic_cast<const HttpTransportError*>(&e), nullptr) << "not a network failure";
    }
}

// PostJson adds its own Content-Type; Put sends raw bytes and names no type. The bodies are
// compared as text for the JSON and by MD5 for the large ones.
TEST_F(HttpClientTest, PostJsonAndPutSendTheirBodiesWithTheirTypes) {
    const QByteArray json = QStringLiteral("{\"name\":\"澄枫\"}").toUtf8();
    client_.PostJson(Url(QStringLiteral("/test/echo")), json);
    QJsonObject request = LastRequest(fake_, QStringLiteral("test_echo"));
    EXPECT_EQ(request.value(u"method").toString(), QStringLiteral("POST"));
    EXPECT_EQ(request.value(u"text").toString().toUtf8(), json);
    EXPECT_EQ(RequestHeader(request, QStringLiteral("Content-Type")), QStringLiteral("application/json"));

    const QByteArray bytes = PatternBytes(1500000, 9);
    client_.Put(Url(QStringLiteral("/test/echo")), bytes);
    request = LastRequest(fake_, QStringLiteral("test_echo"));
    EXPECT_EQ(request.value(u"method").toString(), QStringLiteral("PUT"));
    EXPECT_EQ(request.value(u"body_md5").toString(), Md5Hex(bytes));
    EXPECT_EQ(RequestHeader(request, QStringLiteral("Content-Length")), QStringLiteral("1500000"));
    // A null string stands for a header that was not sent at all.
    EXPECT_TRUE(RequestHeader(request, QStringLiteral("Content-Type")).isNull());

    const QString file = dir_.filePath(QStringLiteral("part"));
    ASSERT_TRUE(WriteFileBytes(file, bytes));
    client_.PutFile(Url(QStringLiteral("/test/echo")), file);
    EXPECT_EQ(LastRequest(fake_, QStringLiteral("test_echo")).value(u"body_md5").toString(), Md5Hex(bytes));
}

// These settings are given at construction, hence a client of its own instead of client_. The
// configured type takes the place of the plain application/json that PostJson sends otherwise.
TEST_F(HttpClientTest, ConfiguredTypeAndHeadersGoWithEveryRequest) {
    HttpClientConfig config = FakeTrustingConfig(fake_);
    config.contentType = QByteArrayLiteral("application/json;UTF-8;");
    config.defaultHeaders = {{"Accept", "application/json;"}, {"Accept-Language", "zh-CN"}};
    HttpClient client(config);
    client.PostJson(Url(QStringLiteral("/test/echo")), "{}");
    const QJsonObject request = LastRequest(fake_, QStringLiteral("test_echo"));
    EXPECT_EQ(RequestHeader(request, QStringLiteral("Content-Type")), QStringLiteral("application/json;UTF-8;"));
    EXPECT_EQ(RequestHeader(request, QStringLiteral("Accept")), QStringLiteral("application/json;"));
    EXPECT_EQ(RequestHeader(request, QStringLiteral("Accept-Language")), QStringLiteral("zh-CN"));
    // The test sets no user agent, so this one shows that filling defaultHeaders does not push it
    // out.
    EXPECT_EQ(RequestHeader(request, QStringLiteral("User-Agent")), QStringLiteral("yingce-test/1.0"));
    EXPECT_TRUE(RequestHeader(request, QStringLiteral("Expect")).isNull());
}

// Headers added to the client belong to it and not to one request: they go out until they are
// removed by name or cleared together. An added User-Agent hides the configured one only for as
// long as it is there.
TEST_F(HttpClientTest, CustomHeadersStayUntilRemoved) {
    const QString url = Url(QStringLiteral("/test/echo"));
    client_.AddHeader("User-Agent", "pan.baidu.com");
    client_.AddHeader("x-acs-dingtalk-access-token", "tok");
    client_.Get(url);
    // The second request is the one examined, so headers used up by the first would be noticed.
    client_.Get(url);
    QJsonObject request = LastRequest(fake_, QStringLiteral("test_echo"));
    EXPECT_EQ(RequestHeader(request, QStringLiteral("User-Agent")), QStringLiteral("pan.baidu.com"));
    EXPECT_EQ(RequestHeader(request, QStringLiteral("x-acs-dingtalk-access-token")), QStringLiteral("tok"));

    // Lower case on purpose: the header was added as "User-Agent", and names must match regardless
    // of case.
    client_.RemoveHeader("user-agent");
    client_.Get(url);
    request = LastRequest(fake_, QStringLiteral("test_echo"));
    EXPECT_EQ(RequestHeader(request, QStringLiteral("User-Agent")), QStringLiteral("yingce-test/1.0"));
    EXPECT_EQ(RequestHeader(request, QStringLiteral("x-acs-dingtalk-access-token")), QStringLiteral("tok"));

    client_.ClearHeaders();
    client_.Get(url);
    EXPECT_TRUE(
        RequestHeader(LastRequest(fake_, QStringLiteral("test_echo")), QStringLiteral("x-acs-dingtalk-access-token"))
            .isNull());
    // A line break inside a value would end the header and start another one, so AddHeader itself
    // throws, before a request is made.
    EXPECT_THROW(client_.AddHeader("X-Bad", "a\r\nInjected: 1"), AppError);
}

TEST_F(HttpClientTest, RedirectsAreFollowedWithTheCustomHeaders) {
    client_.AddHeader("User-Agent", "pan.baidu.com");
    // Uses the name localhost so that the Host header seen by the echo can be checked against the
    // redirect's target and not merely against the first address.
    const QString target = QStringLiteral("https://localhost:%1/test/echo").arg(fake_.Port());
    const HttpResponse response = client_.Get(Url(QStringLiteral("/test/redirect?to=")) + target);
    EXPECT_EQ(response.statusCode, 200);
    const QJsonObject echo = JsonBody(response);
    EXPECT_EQ(RequestHeader(echo, QStringLiteral("Host")), QStringLiteral("localhost:%1").arg(fake_.Port()));
    EXPECT_EQ(RequestHeader(echo, QStringLiteral("User-Agent")), QStringLiteral("pan.baidu.com"));
}

// A redirect never leaves TLS: an answer that points at plain http is not followed, so no
// request (nor its token or headers) goes out unprotected. A plain loopback server stands
// ready to answer, so only the client's refusal can keep the file from arriving.
TEST_F(HttpClientTest, RedirectsToPlainHttpAreRefused) {
    ASSERT_TRUE(WriteFileBytes(dir_.filePath(QStringLiteral("plain.txt")), "unprotected"));
    // Port 0 lets the system choose a free port, and the script prints the chosen one. The flush
    // matters: without it the number could sit in Python's output buffer while serve_forever runs.
    // The folder passed last arrives as sys.argv[1].
    const PythonPeer plain(QStringLiteral("plain HTTP server"),
                           {QStringLiteral("-c"),
                            QStringLiteral("import functools, http.server, sys\n"
                                           "handler = functools.partial(http.server.SimpleHTTPRequestHandler, "
                                           "directory=sys.argv[1])\n"
                                           "s = http.server.HTTPServer(('127.0.0.1', 0), handler)\n"
                                           "print(s.server_address[1], flush=True)\n"
                                           "s.serve_forever()\n"),
                            dir_.path()},
                           dir_.filePath(QStringLiteral("plain.log")));
    const int port = plain.Port();
    ASSERT_GT(port, 0);
    const QString target = QStringLiteral("http://127.0.0.1:%1/plain.txt").arg(port);

    EXPECT_THROW(client_.Get(Url(QStringLiteral("/test/redirect?to=")) + target), AppError);
    // The same address asked for directly is refused too, so the rule covers the first request as
    // well as redirects.
    EXPECT_THROW(client_.Get(target), AppError);
}

// An HTTP error status does not throw; callers must look at statusCode themselves. One client
// makes all six requests, so an error answer must not spoil the next request.
TEST_F(HttpClientTest, ErrorStatusesAreAnswers) {
    for (const int code : {400, 401, 403, 404, 500, 503}) {
        const HttpResponse response = client_.Get(Url(QStringLiteral("/test/status?code=%1&body=oops").arg(code)));
        EXPECT_EQ(response.statusCode, code);
        EXPECT_EQ(response.Text(), QStringLiteral("oops"));
    }
}

// Only what may not stand in an address is escaped: 澄 becomes %E6%BE%84 and a space becomes %20,
// not a plus sign. Separators, brackets and commas stay, and the ready-made %2F is kept instead of
// turning into %252F.
TEST_F(HttpClientTest, AddressesArePercentEncodedAsUtf8) {
    const QString url =
        Url(QStringLiteral("/test/echo/澄枫 映册.txt?path=/apps/澄枫映册助手/a b.jpg&fsids=[1,2]&k=%2F"));
    const QJsonObject echo = JsonBody(client_.Get(url));
    const auto escaped = [](const QString& text) { return QString::fromLatin1(text.toUtf8().toPercentEncoding()); };
    const QString expected = QStringLiteral("/test/echo/") + escaped(QStringLiteral("澄枫")) + QStringLiteral("%20") +
                             escaped(QStringLiteral("映册")) + QStringLiteral(".txt?path=/apps/") +
                             escaped(QStringLiteral("澄枫映册助手")) + QStringLiteral("/a%20b.jpg&fsids=[1,2]&k=%2F");
    EXPECT_EQ(echo.value(u"target").toString(), expected);
    // Decoded by the fake, the parameter is the original text again.
    EXPECT_EQ(echo.value(u"query").toObject().value(u"path").toString(), QStringLiteral("/apps/澄枫映册助手/a b.jpg"));
}

TEST_F(HttpClientTest, ProgressReportsBothDirectionsUpToTheFullLength) {
    QList<std::pair<qint64, qint64>> sent;
    QList<std::pair<qint64, qint64>> received;
    // The comma expression records the pair and then yields true, which tells the client to go on;
    // false would abort the request.
    client_.SetSendProgress([&](qint64 length, qint64 count) { return sent.append({length, count}), true; });
    client_.SetReceiveProgress([&](qint64 length, qint64 count) { return received.append({length, count}), true; });

    client_.Put(Url(QStringLiteral("/test/echo")), PatternBytes(3000000, 2));
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last(), std::make_pair(qint64(3000000), qint64(3000000)));
    // Equal neighbours are allowed, since a callback may come without new bytes; the count must
    // just never fall.
    for (qsizetype i = 1; i < sent.size(); ++i) EXPECT_LE(sent[i - 1].second, sent[i].second);

    // The PUT's own answer may have been reported as received, so both lists start empty for the
    // GET.
    sent.clear();
    received.clear();
    client_.Get(Url(QStringLiteral("/test/bytes?size=2500000")));
    EXPECT_TRUE(sent.isEmpty()) << "a GET sends no body";
    ASSERT_FALSE(received.isEmpty());
    EXPECT_EQ(received.last(), std::make_pair(qint64(2500000), qint64(2500000)));
}

TEST_F(HttpClientTest, ProgressCallbackAbortsWithADistinctError) {
    struct Case {
        const char* name;
        bool sending;
    };
    for (const Case c : {Case{"while sending", true}, Case{"while receiving", false}}) {
        // A new client for each case, so the sending callback is not still set when the receiving
        // case runs.
        HttpClient client(FakeTrustingConfig(fake_));
        // Goes on while nothing has moved and stops at the first report with bytes in it, so the
        // abort falls inside the transfer.
        const auto stopAfterFirstBytes = [](qint64, qint64 count) { return count == 0; };
        if (c.sending)
            client.SetSendProgress(stopAfterFirstBytes);
        else
            client.SetReceiveProgress(stopAfterFirstBytes);
        try {
            if (c.sending)
                client.Put(Url(QStringLiteral("/test/echo")), PatternBytes(8 * 1024 * 1024, 1));
            else
                client.Get(Url(QStringLiteral("/test/slow?size=400000&chunk=4096&delay_ms=50")));
            // ADD_FAILURE does not leave the test, so the other case still runs.
            ADD_FAILURE() << c.name << ": not aborted";
        } catch (const HttpAborted& e) {
            // The text begins with "Error sending data" in the receiving case too; callers that
            // match on it cannot tell the direction.
            EXPECT_TRUE(e.Message().startsWith(u"Error sending data: (")) << e.Message().toStdString();
        }
    }
}

// The silent answer brings no bytes that could trigger a progress report with data, so the abort
// has to reach the waiting request from another thread.
TEST_F(HttpClientTest, AbortRequestFromAnotherThreadStopsASilentRequest) {
    QElapsedTimer timer;
    timer.start();
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        client_.RequestAbort();
    });
    EXPECT_THROW(client_.Get(Url(QStringLiteral("/test/hang?ms=30000"))), HttpAborted);
    // Needed on the way out: destroying a thread that is still joinable ends the process.
    // EXPECT_THROW catches what Get throws, so this line is reached.
    stopper.join();
    // The limit lies between the abort at about 300 ms and the fake's 30000 ms of silence, so only
    // a request that was really cut short passes.
    EXPECT_LT(timer.elapsed(), 5000);

    // The request stays until cleared: nothing more goes out meanwhile.
    EXPECT_THROW(client_.Get(Url(QStringLiteral("/test/echo"))), HttpAborted);
    // Clearing makes the same client usable again; no new one has to be built after an abort.
    client_.ClearAbortRequest();
    EXPECT_EQ(client_.Get(Url(QStringLiteral("/test/echo"))).statusCode, 200);
}

}  // namespace
