// The Baidu store's restore (file metadata, download by link and by path) against the
// HTTPS fake.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include "base/DateText.h"
#include "logs/LocationCodes.h"
#include "stores/baidu/BaiduStore.h"
#include "stores/baidu/BaiduTexts.h"
#include "support/BaiduStoreFixture.h"
#include "support/ByteFiles.h"
#include "support/HttpTestSupport.h"
#include "support/QtPrinters.h"

namespace {

// Sorted by name, so the result can be compared with a literal list. Hidden files are left out,
// and a folder that does not exist gives an empty list.
QStringList FilesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

}  // namespace

TEST_F(BaiduStoreTest, RestoreFetchesEveryFileByItsLink) {
    UseRestore();
    const QStringList names{QStringLiteral("a.jpg"), QStringLiteral("l_a.jpg")};
    QStringList ids;
    // The seed is the length of the name, 5 for a.jpg and 7 for l_a.jpg, so the two contents
    // differ and swapped files would be noticed.
    for (const QString& name : names) ids << Seed(name, PatternBytes(3000, quint32(name.size())));
    // The row keeps its ids as one comma-separated text; the metadata request checked below
    // carries the same text in square brackets.
    SetRowRemoteId(ids.join(QLatin1Char(',')));
    SetFiles(names);

    EXPECT_EQ(Run(), QString());

    for (const QString& name : names)
        EXPECT_EQ(ReadFileBytes(RestoreFolder() + name), PatternBytes(3000, quint32(name.size())));
    EXPECT_EQ(Fake().Requests(QStringLiteral("dlink")).size(), 2);
    // No download by path may happen when the row has an id for each file.
    EXPECT_TRUE(Fake().Requests(QStringLiteral("download")).isEmpty());
    const QJsonObject meta = LastRequest(Fake(), QStringLiteral("filemetas"));
    EXPECT_EQ(meta.value(u"query").toObject().value(u"fsids").toString(), QLatin1Char('[') + RowRemoteId() + u']');
    EXPECT_EQ(Result().Missing(), 0);
}

// No ids are set on the row, so the store has only the folder and the name to find the file by.
TEST_F(BaiduStoreTest, RestoreWithoutIdsFetchesByPathWithTheNameEncoded) {
    UseRestore();
    Settings().baidu.B_N_folder = QStringLiteral("相册 1");
    // Left unencoded, the & would end the query value, the # would cut off the rest of the address
    // and the + could be read as a space.
    const QString name = QStringLiteral("图 a&b=c#d+e.jpg");
    Seed(QStringLiteral("相册 1/") + name, PatternBytes(777));
    SetFiles({name});

    EXPECT_EQ(Run(), QString());

    EXPECT_EQ(ReadFileBytes(RestoreFolder() + name), PatternBytes(777));
    EXPECT_EQ(Fake().Requests(QStringLiteral("filemetas")).size(), 1);
    const QJsonObject download = LastRequest(Fake(), QStringLiteral("download"));
    // The query value is compared in decoded form, which shows that the whole name arrived; the
    // raw target below shows how it was sent, with slashes kept and the space as %20.
    EXPECT_EQ(download.value(u"query").toObject().value(u"path").toString(), Remote(QStringLiteral("相册 1/") + name));
    EXPECT_TRUE(download.value(u"target").toString().contains(QStringLiteral("/%E7%9B%B8%E5%86%8C%201/")));
}

TEST_F(BaiduStoreTest, LinksArePairedWithEntriesByFileNameAndAbsentVariantsCounted) {
    UseRestore();
    // The backup found only two of the four variants: two ids for a list of four.
    const QString a = Seed(QStringLiteral("a.jpg"), PatternBytes(100, 1));
    const QString m = Seed(QStringLiteral("m_a.jpg"), PatternBytes(200, 2));
    // The second id belongs to m_a.jpg, but the second name in the list is l_a.jpg. Pairing by
    // position would save the 200 bytes of m_a.jpg under the wrong name.
    SetRowRemoteId(a + u',' + m);
    SetFiles(
        {QStringLiteral("a.jpg"), QStringLiteral("l_a.jpg"), QStringLiteral("s_a.jpg"), QStringLiteral("m_a.jpg")});

    EXPECT_EQ(Run(), QString());

    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a.jpg")), PatternBytes(100, 1));
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("m_a.jpg")), PatternBytes(200, 2));
    EXPECT_EQ(FilesIn(RestoreFolder()), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("m_a.jpg")}));
    // Four names less the two found gives 2; absent variants are counted and do not make the run
    // fail.
    EXPECT_EQ(Result().Missing(), 2);
    EXPECT_EQ(Fake().Requests(QStringLiteral("download")).size(), 2);  // l_ and s_ by path: 31066
}

TEST_F(BaiduStoreTest, EmptyFileOnTheNetdiskComesBackEmpty) {
    UseRestore();
    // Put there by another client of the netdisk: ours never sends an empty file.
    const QString a = Seed(QStringLiteral("a.jpg"), PatternBytes(300));
    const QString s = Seed(QStringLiteral("s_a.jpg"), {});
    SetRowRemoteId(a + u',' + s);
    SetFiles({QStringLiteral("a.jpg"), QStringLiteral("s_a.jpg")});

    EXPECT_EQ(Run(), QString()) << ErrorLog().toStdString();

    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a.jpg")), PatternBytes(300));
    // QFileInfo gives size 0 for a missing file too, so the file's existence is checked before its
    // size.
    EXPECT_TRUE(QFileInfo(RestoreFolder() + QStringLiteral("s_a.jpg")).isFile());
    EXPECT_EQ(QFileInfo(RestoreFolder() + QStringLiteral("s_a.jpg")).size(), 0);
}

TEST_F(BaiduStoreTest, DownloadThatGoesOnPastTheFilesSizeIsStoppedThere) {
    UseRestore();
    // The file has 10 bytes, the limit named in the expected message, while the scripted answer is
    // set to 64 << 20 = 67108864 bytes.
    SetRowRemoteId(Seed(QStringLiteral("a.jpg"), PatternBytes(10)));
    SetFiles({QStringLiteral("a.jpg")});
    QDir().mkpath(RestoreFolder());
    // Chunked, so nothing but the file's metadata says where it should end.
    Fail(QStringLiteral("dlink"), QStringLiteral("huge"),
         {{QStringLiteral("size"), 64 << 20}, {QStringLiteral("announce"), false}});

    const QString result = Run();

    EXPECT_TRUE(result.startsWith(QStringLiteral("序号1：下载失败！详细信息：下载的数据超过预期的10字节")))
        << result.toStdString();
    // The bytes received before the stop must not stay behind as a picture.
    EXPECT_TRUE(FilesIn(RestoreFolder()).isEmpty());
}

// One way for a download to break: the route and kind of fault handed to Fail() with its
// parameters, and the text the result has to begin with. Only the beginning is compared, so a case
// can leave the details open.
struct BrokenDownloadCase {
    const char* route;
    const char* kind;
    QJsonObject params;
    const char* resultStart;
};

class BaiduBrokenDownloadTest : public BaiduStoreTest, public ::testing::WithParamInterface<BrokenDownloadCase> {};

// Runs once for each case below. An older picture already lies at the target, so a store that
// wrote straight into it would destroy the older bytes when the transfer broke.
TEST_P(BaiduBrokenDownloadTest, OlderFileStaysAndNothingPartialIsLeft) {
    UseRestore();
    SetRowRemoteId(Seed(QStringLiteral("a.jpg"), PatternBytes(50000)));
    ASSERT_TRUE(WriteFileBytes(RestoreFolder() + QStringLiteral("a.jpg"), "older"));
    SetFiles({QStringLiteral("a.jpg")});
    // A copy, because GetParam() gives a const reference and the repeat count still has to be
    // added.
    QJsonObject params = GetParam().params;
    params.insert(QStringLiteral("times"), -1);
    Fail(QString::fromUtf8(GetParam().route), QString::fromUtf8(GetParam().kind), params);

    const QString result = Run();

    EXPECT_TRUE(result.startsWith(QString::fromUtf8(GetParam().resultStart))) << result.toStdString();
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a.jpg")), QByteArray("older"));
    // The older file has to be the only one listed, so a partial download under another visible
    // name fails here.
    EXPECT_EQ(FilesIn(RestoreFolder()), QStringList{QStringLiteral("a.jpg")});
    // Whatever the fault, the access token must not end up in the error log.
    EXPECT_FALSE(ErrorLog().contains(Settings().baidu.B_N_access_token));
}

// The faults hit either the link request (dlink) or the file's host (cdn). The truncated transfer,
// with keep at 1000 for a file of 50000 bytes, and the dropped connection must also report the
// sending error; the other cases check only the common start of the message.
INSTANTIATE_TEST_SUITE_P(
    Answers, BaiduBrokenDownloadTest,
    ::testing::Values(
        BrokenDownloadCase{
            "cdn", "truncate", {{QStringLiteral("keep"), 1000}}, "序号1：下载失败！详细信息：Error sending data: ("},
        BrokenDownloadCase{"cdn",
                           "status",
                           {{QStringLiteral("status"), 200}, {QStringLiteral("body"), QString()}},
                           "序号1：下载失败！"},
        BrokenDownloadCase{
            "dlink",
            "pcs_error",
            {{QStringLiteral("error_code"), 31326}, {QStringLiteral("error_msg"), QStringLiteral("anti hotlinking")}},
            "序号1：下载失败！"},
        BrokenDownloadCase{"dlink", "drop", {}, "序号1：下载失败！详细信息：Error sending data: ("},
        // Errors the service answers with 200: their body is never saved as the picture.
        BrokenDownloadCase{"dlink",
                           "pcs_error",
                           {{QStringLiteral("status"), 200},
                            {QStringLiteral("error_code"), 31362},
                            {QStringLiteral("error_msg"), QStringLiteral("sign error")}},
                           "序号1：下载失败！"},
        BrokenDownloadCase{"dlink", "xpan_errno", {{QStringLiteral("errno"), -6}}, "序号1：下载失败！"}));

TEST_F(BaiduStoreTest, MissingFileAnswerIsTheStoresOwnText) {
    UseRestore();
    SetRowRemoteId(Seed(QStringLiteral("a.jpg"), PatternBytes(10)));
    SetFiles({QStringLiteral("a.jpg")});
    Fail(QStringLiteral("cdn"), QStringLiteral("file_missing"));

    // Counted as absent in a transfer; in a probe it is the failure of the test file.
    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(Result().Missing(), 1);

    Fail(QStringLiteral("cdn"), QStringLiteral("file_missing"));
    EXPECT_EQ(Run(StoreMode::Probe), QStringLiteral("文件不存在！"));
}

TEST_F(BaiduStoreTest, RestoreProbeSendsTheTestFileAndFetchesItBack) {
    UseRestore();

    EXPECT_EQ(Run(StoreMode::Probe), QString());

    const QString name = QStringLiteral("澄枫映册助手_恢复_百度网盘验证文件.txt");
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + name), ReadFileBytes(ProgramFolder() + u'/' + name));
    EXPECT_EQ(Fake().Requests(QStringLiteral("dlink")).size(), 1);
}

// Two pure text functions, checked without the fake server.
TEST(BaiduTextsTest, PathEncodingKeepsSlashesAndProtectsTheQuery) {
    EXPECT_EQ(BaiduTexts::UrlPathEncode(QStringLiteral("/apps/相 册/a&b=c#d+e%.jpg")),
              QStringLiteral("/apps/%E7%9B%B8%20%E5%86%8C/a%26b%3Dc%23d%2Be%25.jpg"));
    // The current day is passed in, which keeps the fallback result below the same on whatever day
    // the test runs.
    const QDate today(2031, 1, 2);
    const auto Normal = DateText::NormalizeDateText;
    // The first argument picks the form: for the same text, 0 keeps the date alone and 1 keeps
    // date and time.
    EXPECT_EQ(Normal(0, QStringLiteral("2023-05-06 07:08:09"), today), QStringLiteral("2023-05-06"));
    EXPECT_EQ(Normal(1, QStringLiteral("2023-05-06 07:08:09"), today), QStringLiteral("2023-05-06 07:08:09"));
    // Unreadable text becomes the given day in form 2 but an empty text in form 1, so a caller of
    // form 1 has to expect an empty result.
    EXPECT_EQ(Normal(2, QStringLiteral("nonsense"), today), QStringLiteral("2031-01-02"));
    EXPECT_EQ(Normal(1, QStringLiteral("nonsense"), today), QString());
    // Hand-edited forms: unpadded, without seconds, a date alone; impossible dates are unreadable.
    EXPECT_EQ(Normal(1, QStringLiteral("2023-5-6 7:08:09"), today), QStringLiteral("2023-05-06 07:08:09"));
    EXPECT_EQ(Normal(1, QStringLiteral("2023-05-06 07:08"), today), QStringLiteral("2023-05-06 07:08:00"));
    EXPECT_EQ(Normal(0, QStringLiteral(" 2023-5-6 "), today), QStringLiteral("2023-05-06"));
    EXPECT_EQ(Normal(1, QStringLiteral("2023-02-30 07:08:09"), today), QString());
    // An impossible hour makes the whole text unreadable; the valid date in front of it is not
    // kept.
    EXPECT_EQ(Normal(1, QStringLiteral("2023-05-06 25:00:00"), today), QString());
}
