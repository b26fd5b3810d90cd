// The Baidu part of the HTTPS fake, driven through the program's two Baidu clients: the
// store tests rely on it answering like the real services.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTemporaryDir>

#include "net/HttpClients.h"
#include "net/HttpError.h"
#include "support/ByteFiles.h"
#include "support/HttpTestSupport.h"
#include "support/QtPrinters.h"

namespace {

// Sends token, upload and download requests to a fake of the Baidu services and checks its
// answers. The fixture's constructor writes setup.ini for the fake, builds two clients from it and
// gets an access token, which Api() puts on the URLs. An upload runs CutParts, Precreate,
// UploadPart, Create: the quoted MD5s of the first step and the uploadid of the second are handed
// to the later ones. CutParts and UploadPart share the part files in dir_, so a test can change a
// part between them. Faults are armed with Fail() before the request they are meant for.
constexpr qint64 kPartSize = 4 * 1024 * 1024;

// Joins the items as they stand, so strings must bring their own quotes, as those from CutParts
// do; an empty list gives [].
QByteArray JsonList(const QStringList& items) { return '[' + items.join(QLatin1Char(',')).toUtf8() + ']'; }

class HttpsFakeBaiduTest : public ::testing::Test {
protected:
    HttpsFakeBaiduTest() {
        // Through setup.ini, as the program gets its hosts and CA bundle.
        fake_.WriteSetupIni(dir_.path());
        const SetupSettings setup = LoadSetupSettings(dir_.path());
        api_ = MakeBaiduNetdiskT(setup);
        upload_ = MakeBaiduNetdisk(setup);
        token_ = fake_.IssueBaiduToken().value(u"access_token").toString();
    }

    // The token goes on with &, so pathAndQuery must already hold a ? and a parameter. token_
    // stays the same after ExpireBaiduTokens, which lets a test send an expired one.
    QString Api(const QString& pathAndQuery) const {
        return fake_.BaseUrl() + pathAndQuery + QStringLiteral("&access_token=") + token_;
    }
    QString TokenUrl(const QString& grant) const {
        return fake_.BaseUrl() + QStringLiteral("/oauth/2.0/token?") + grant + QStringLiteral("&client_id=") +
               HttpsFakeFixture::AppKey() + QStringLiteral("&client_secret=") + HttpsFakeFixture::SecretKey();
    }

    // Writes the parts of the content as part files; returns their MD5s.
    QStringList CutParts(const QByteArray& content) {
        QStringList md5s;
        // mid() cuts the last part short: 4 MiB + 1 bytes give part 0 with 4194304 bytes and part
        // 1 with 1. Empty content gives no file and an empty list.
        for (qint64 at = 0, index = 0; at < content.size(); at += kPartSize, ++index) {
            const QByteArray part = content.mid(at, kPartSize);
            // Part files have fixed names, so a later call replaces what an earlier one wrote.
            // EXPECT is used because ASSERT needs a function returning void.
            EXPECT_TRUE(WriteFileBytes(PartFile(int(index)), part));
            md5s << QStringLiteral("\"%1\"").arg(Md5Hex(part));
        }
        return md5s;
    }
    QString PartFile(int index) const { return dir_.filePath(QStringLiteral("T_BlockList%1").arg(index)); }

    // Returns the body without a look at the status, so that tests can read the error numbers of
    // refused calls too.
    QJsonObject Precreate(const QString& path, qint64 size, const QStringList& md5s) {
        MultipartForm form;
        form.AddText("path", path).Add("size", QByteArray::number(size)).Add("isdir", "0");
        form.Add("block_list", JsonList(md5s)).Add("autoinit", "1").Add("rtype", "3");
        return JsonBody(api_->PostMultipart(Api(QStringLiteral("/rest/2.0/xpan/file?method=precreate")), form));
    }
    // Sends what is in PartFile(seq) at the time of the call, so CutParts must have run, and a
    // file overwritten since then goes out in its new form.
    HttpResponse UploadPart(const QString& path, const QString& uploadId, int seq) {
        MultipartForm form;
        form.SetFile("file", PartFile(seq));
        return upload_->PostMultipart(
            Api(QStringLiteral("/rest/2.0/pcs/superfile2?method=upload&type=tmpfile&path=%1&uploadid=%2&partseq=%3")
                    .arg(path, uploadId)
                    .arg(seq)),
            form);
    }
    // Takes the MD5 list from the caller instead of reading the part files, so a test can pass the
    // sums the upload returned. size is sent as given, which lets a test state a wrong one.
    QJsonObject Create(const QString& path, qint64 size, const QString& uploadId, const QStringList& md5s) {
        MultipartForm form;
        form.AddText("path", path).Add("size", QByteArray::number(size)).Add("isdir", "0").Add("rtype", "3");
        form.AddText("uploadid", uploadId).Add("block_list", JsonList(md5s)).Add("mode", "3");
        return JsonBody(api_->PostMultipart(Api(QStringLiteral("/rest/2.0/xpan/file?method=create")), form));
    }

    HttpsFakeFixture fake_;
    QTemporaryDir dir_;
    std::unique_ptr<HttpClient> api_;
    std::unique_ptr<HttpClient> upload_;
    QString token_;
};

TEST_F(HttpsFakeBaiduTest, CodeAndRefreshTokenWorkOnce) {
    fake_.AddBaiduCode(QStringLiteral("code-1"));
    // Kept in a variable so that the very same request can be sent twice; the second must fail
    // because the code is spent.
    const QString byCode =
        TokenUrl(QStringLiteral("grant_type=authorization_code&code=code-1")) + QStringLiteral("&redirect_uri=oob");
    const QJsonObject tokens = JsonBody(api_->Get(byCode));
    EXPECT_TRUE(tokens.value(u"access_token").toString().startsWith(u"121."));
    EXPECT_EQ(tokens.value(u"expires_in").toInteger(), 2592000);

    const HttpResponse again = api_->Get(byCode);
    EXPECT_EQ(again.statusCode, 400);
    EXPECT_EQ(JsonBody(again).value(u"error").toString(), QStringLiteral("invalid_grant"));

    const QString refresh =
        TokenUrl(QStringLiteral("grant_type=refresh_token&refresh_token=") + tokens.value(u"refresh_token").toString());
    EXPECT_TRUE(JsonBody(api_->Get(refresh)).contains(u"access_token"));
    // A spent refresh token is reported as expired_token, whereas a spent code gives
    // invalid_grant.
    EXPECT_EQ(JsonBody(api_->Get(refresh)).value(u"error").toString(), QStringLiteral("expired_token"));

    fake_.Fail(FakeFault(QStringLiteral("oauth_token"), QStringLiteral("oauth_error"),
                         {{QStringLiteral("error"), QStringLiteral("invalid_client")},
                          {QStringLiteral("description"), QStringLiteral("unknown client id")}}));
    // This refresh token is already spent, so the text from the armed fault shows that the fault
    // answered ahead of the normal check.
    const QJsonObject refused = JsonBody(api_->Get(refresh));
    EXPECT_EQ(refused.value(u"error_description").toString(), QStringLiteral("unknown client id"));
}

TEST_F(HttpsFakeBaiduTest, ChunkedUploadAssemblesTheFile) {
    const QString path = QStringLiteral("/apps/澄枫映册助手/备份 1.jpg");
    const QByteArray content = PatternBytes(kPartSize + 1, 11);
    const QStringList md5s = CutParts(content);

    const QJsonObject precreate = Precreate(path, content.size(), md5s);
    // The default of -1 keeps a missing errno from passing as 0.
    EXPECT_EQ(precreate.value(u"errno").toInt(-1), 0);
    EXPECT_EQ(precreate.value(u"return_type").toInt(), 1);
    // The answer lists the part numbers to send. The parentheses keep the macro from splitting at
    // the comma in the braces.
    EXPECT_EQ(precreate.value(u"block_list").toArray(), (QJsonArray{0, 1}));
    const QString uploadId = precreate.value(u"uploadid").toString();
    ASSERT_FALSE(uploadId.isEmpty());

    QStringList returned;
    for (int seq = 0; seq < 2; ++seq) {
        const HttpResponse part = UploadPart(path, uploadId, seq);
        EXPECT_EQ(part.statusCode, 200) << part.Text().toStdString();
        returned << QStringLiteral("\"%1\"").arg(JsonBody(part).value(u"md5").toString());
    }
    EXPECT_EQ(returned, md5s);

    const QJsonObject created = Create(path, content.size(), uploadId, returned);
    EXPECT_EQ(created.value(u"errno").toInt(-1), 0);
    EXPECT_GT(created.value(u"fs_id").toInteger(), 0);
    EXPECT_EQ(created.value(u"path").toString(), path);
    const QString shownMd5 = created.value(u"md5").toString();
    ASSERT_EQ(shownMd5.size(), 32);
    // Hex digits end at f, so a letter from g to v at index 9 means this value cannot be compared
    // with a plain MD5 of the content.
    EXPECT_TRUE(shownMd5[9] >= u'g' && shownMd5[9] <= u'v') << "create shows the MD5 disguised";
    EXPECT_EQ(fake_.BaiduFile(path), std::optional<QByteArray>(content));
}

TEST_F(HttpsFakeBaiduTest, UploadChecksPartsSizesAndTokens) {
    const QString path = QStringLiteral("/apps/澄枫映册助手/a.jpg");
    const QByteArray content = PatternBytes(1000, 2);
    const QStringList md5s = CutParts(content);
    const QString uploadId = Precreate(path, content.size(), md5s).value(u"uploadid").toString();

    // Same length but other bytes: the size still fits, and the MD5 no longer matches the one
    // given to Precreate.
    ASSERT_TRUE(WriteFileBytes(PartFile(0), PatternBytes(1000, 3)));
    const HttpResponse wrongPart = UploadPart(path, uploadId, 0);
    EXPECT_EQ(wrongPart.statusCode, 400);
    EXPECT_EQ(JsonBody(wrongPart).value(u"error_code").toInt(), 31023);

    EXPECT_EQ(Create(path, content.size(), uploadId, md5s).value(u"error_code").toInt(), 31363) << "no part yet";
    // Puts the right bytes back in PartFile(0); the refused part was not kept, so it has to be
    // uploaded again.
    CutParts(content);
    EXPECT_EQ(UploadPart(path, uploadId, 0).statusCode, 200);
    EXPECT_EQ(Create(path, content.size() + 1, uploadId, md5s).value(u"errno").toInt(), 10);
    EXPECT_EQ(Precreate(QStringLiteral("/outside/a.jpg"), content.size(), md5s).value(u"errno").toInt(), -7);

    // The same token is then refused in two forms: errno -6 in the body from precreate, HTTP 401
    // with error_code 110 from the part upload.
    fake_.ExpireBaiduTokens(token_);
    EXPECT_EQ(Precreate(path, content.size(), md5s).value(u"errno").toInt(), -6);
    const HttpResponse part = UploadPart(path, uploadId, 0);
    EXPECT_EQ(part.statusCode, 401);
    EXPECT_EQ(JsonBody(part).value(u"error_code").toInt(), 110);
}

TEST_F(HttpsFakeBaiduTest, FailureSwitchesOfTheUploadRoutes) {
    const QString path = QStringLiteral("/apps/澄枫映册助手/b.jpg");
    const QByteArray content = PatternBytes(300000, 4);
    const QStringList md5s = CutParts(content);
    const QString uploadId = Precreate(path, content.size(), md5s).value(u"uploadid").toString();

    fake_.Fail(FakeFault(QStringLiteral("superfile2"), QStringLiteral("drop")));
    EXPECT_THROW(UploadPart(path, uploadId, 0), HttpTransportError);
    // The client got no answer, so the fake's own record is what shows that the request arrived
    // before the drop.
    EXPECT_TRUE(fake_.Requests(QStringLiteral("superfile2")).last().toObject().value(u"dropped").toBool());

    fake_.Fail(FakeFault(QStringLiteral("superfile2"), QStringLiteral("pcs_error"),
                         {{QStringLiteral("error_code"), 31299}, {QStringLiteral("error_msg"), QStringLiteral("x")}}));
    EXPECT_EQ(JsonBody(UploadPart(path, uploadId, 0)).value(u"error_code").toInt(), 31299);

    fake_.Fail(FakeFault(QStringLiteral("precreate"), QStringLiteral("html")));
    const HttpResponse html = api_->PostMultipart(Api(QStringLiteral("/rest/2.0/xpan/file?method=precreate")), {});
    EXPECT_TRUE(html.Text().contains(u"400 Bad Request"));

    // 20 << 20 is 20971520 bytes, above the 16777216 the client accepts; the exception must name
    // that limit.
    fake_.Fail(FakeFault(QStringLiteral("create"), QStringLiteral("huge"), {{QStringLiteral("size"), 20 << 20}}));
    try {
        Create(path, content.size(), uploadId, md5s);
        ADD_FAILURE() << "an answer over 16 MiB was read";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.Message().contains(u"16777216")) << e.Message().toStdString();
    }
    // The uploadid still works after the faults, and a switch left armed on this route would show
    // up here.
    EXPECT_EQ(UploadPart(path, uploadId, 0).statusCode, 200) << "every switch was used once";
}

TEST_F(HttpsFakeBaiduTest, DownloadsByLinkWithTheNetdiskUserAgentAndByPath) {
    const QString path = QStringLiteral("/apps/澄枫映册助手/照片 1.jpg");
    const QByteArray content = PatternBytes(200000, 8);
    const qint64 fsId = fake_.SeedBaiduFile(path, content);
    const qint64 otherId = fake_.SeedBaiduFile(QStringLiteral("/apps/澄枫映册助手/x.jpg"), "x");

    // No file was seeded with id 1, so two entries are expected for three ids.
    const QJsonObject metas = JsonBody(api_->Get(Api(
        QStringLiteral("/rest/2.0/xpan/multimedia?method=filemetas&fsids=[%1,%2,1]&dlink=1").arg(fsId).arg(otherId))));
    const QJsonArray list = metas.value(u"list").toArray();
    ASSERT_EQ(list.size(), 2) << "unknown ids are left out";
    const QString dlink = list[0].toObject().value(u"dlink").toString();
    ASSERT_TRUE(dlink.startsWith(fake_.BaseUrl() + QStringLiteral("/file/")));

    const HttpResponse hotlinked = upload_->Get(dlink + QStringLiteral("&access_token=") + token_);
    EXPECT_EQ(hotlinked.statusCode, 403);
    EXPECT_EQ(JsonBody(hotlinked).value(u"error_code").toInt(), 31326);

    upload_->ClearHeaders();
    // Stays in force for the rest of the test, so the requests by path send it too.
    upload_->AddHeader("User-Agent", "pan.baidu.com");
    const HttpResponse byLink = upload_->Get(dlink + QStringLiteral("&access_token=") + token_);
    EXPECT_EQ(byLink.statusCode, 200);
    EXPECT_EQ(byLink.body, content);
    EXPECT_EQ(byLink.ContentLength(), content.size());

    const HttpResponse byPath = upload_->Get(Api(QStringLiteral("/rest/2.0/xpan/file?method=download&path=") + path));
    EXPECT_EQ(byPath.body, content);
    const HttpResponse missing =
        upload_->Get(Api(QStringLiteral("/rest/2.0/xpan/file?method=download&path=/apps/澄枫映册助手/none.jpg")));
    EXPECT_EQ(missing.statusCode, 404);
    EXPECT_EQ(JsonBody(missing).value(u"error_msg").toString(), QStringLiteral("file does not exist"));
}

}  // namespace
