// The Baidu store's token check and upload against the HTTPS fake.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

#include "base/DateText.h"
#include "config/SettingsFile.h"
#include "logs/LocationCodes.h"
#include "stores/baidu/BaiduTexts.h"
#include "support/BaiduStoreFixture.h"
#include "support/ByteFiles.h"
#include "support/FakeClock.h"
#include "support/QtPrinters.h"

namespace {

// 4 MiB (4 * 1024 * 1024), the largest file that still goes up as one part; one byte more makes a
// second. Test files that need several parts take their sizes from it.
constexpr qint64 kPart = 4'194'304;

// Reads the partseq query value of each recorded request in the order given, so one list
// comparison checks the number of parts, their numbering and their order. A request without the
// value adds an empty string instead of being skipped, and so shows up as a mismatch.
QStringList PartSeqs(const QJsonArray& requests) {
    QStringList seqs;
    for (const QJsonValue& r : requests) seqs << r.toObject().value(u"query").toObject().value(u"partseq").toString();
    return seqs;
}

// The MD5 the fake holds for the path (its listing, not the control call by path, which
// cannot carry a "+" in a name).
QString Md5On(const QJsonArray& files, const QString& path) {
    // A path that is not listed gives an empty string, which cannot equal the MD5 of real content,
    // so a file that never arrived fails the comparison.
    for (const QJsonValue& f : files)
        if (f.toObject().value(u"path").toString() == path) return f.toObject().value(u"md5").toString();
    return {};
}

// The id as decimal text, the form in which a row keeps it. An unlisted path gives an empty
// string, so a comparison with NewRemoteId() alone would also hold when both are empty.
QString FsIdOf(const QJsonArray& files, const QString& path) {
    for (const QJsonValue& f : files)
        if (f.toObject().value(u"path").toString() == path)
            return QString::number(f.toObject().value(u"fs_id").toInteger());
    return {};
}

}  // namespace

// A file size in bytes and the partseq values its upload must produce, in order.
struct PartCase {
    qint64 size;
    QStringList partSeqs;
};

class BaiduPartCountTest : public BaiduStoreTest, public ::testing::WithParamInterface<PartCase> {};

TEST_P(BaiduPartCountTest, FileArrivesWholeInItsParts) {
    UseBackup();
    const QByteArray bytes = PatternBytes(GetParam().size);
    BakFile(QStringLiteral("a.jpg"), bytes);
    SetFiles({QStringLiteral("a.jpg")});

    EXPECT_EQ(Run(), QString());

    EXPECT_EQ(Fake().BaiduFile(Remote(QStringLiteral("a.jpg"))), bytes);
    EXPECT_EQ(PartSeqs(Fake().Requests(QStringLiteral("superfile2"))), GetParam().partSeqs);
    EXPECT_EQ(NewRemoteId(), FsIdOf(Fake().BaiduFiles(), Remote(QStringLiteral("a.jpg"))));
    EXPECT_FALSE(NewRemoteId().isEmpty());
    EXPECT_EQ(PanelOps().first(), ProgressOp::Begin);
    EXPECT_EQ(PanelOps().last(), ProgressOp::End);
}

// The sizes sit on the edges: one byte is a full upload of one part, exactly kPart must not add an
// empty part 1, and kPart + 1 leaves a single byte for part 1.
INSTANTIATE_TEST_SUITE_P(Sizes, BaiduPartCountTest,
                         ::testing::Values(PartCase{1, {QStringLiteral("0")}}, PartCase{kPart, {QStringLiteral("0")}},
                                           PartCase{kPart + 1, {QStringLiteral("0"), QStringLiteral("1")}}));

// The configured folder, the local file name and the full remote path the two must give.
struct PathCase {
    QString folder;
    QString name;
    QString remote;
};

class BaiduRemotePathTest : public BaiduStoreTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(BaiduRemotePathTest, FileLandsUnderItsRemotePath) {
    UseBackup();
    Settings().baidu.B_N_folder = GetParam().folder;
    const QByteArray bytes = PatternBytes(1000);
    BakFile(GetParam().name, bytes);
    SetFiles({GetParam().name});

    EXPECT_EQ(Run(), QString());
    // A file stored under a differently encoded or shortened name would not be found under this
    // path, so the check covers the name as well as the content.
    EXPECT_EQ(Md5On(Fake().BaiduFiles(), GetParam().remote), Md5Hex(bytes));
}

// An empty folder must not leave a double slash, and a given one adds one level. The last name
// holds characters with a meaning in URLs and form bodies: sent unescaped, "a&b=c#d+e.jpg" would
// be cut to "a" at the ampersand, and a plus could come back as a space.
INSTANTIATE_TEST_SUITE_P(
    Paths, BaiduRemotePathTest,
    ::testing::Values(
        PathCase{{}, QStringLiteral("a.jpg"), QStringLiteral("/apps/澄枫映册助手/a.jpg")},
        PathCase{QStringLiteral("pics"), QStringLiteral("a.jpg"), QStringLiteral("/apps/澄枫映册助手/pics/a.jpg")},
        PathCase{QStringLiteral("相册 2024"), QStringLiteral("图 片 1.jpg"),
                 QStringLiteral("/apps/澄枫映册助手/相册 2024/图 片 1.jpg")},
        PathCase{{}, QStringLiteral("a&b=c#d+e.jpg"), QStringLiteral("/apps/澄枫映册助手/a&b=c#d+e.jpg")}));

TEST_F(BaiduStoreTest, RowOfThreeFilesCollectsTheirIdsAndReportsAMissingOne) {
    UseBackup();
    const QStringList names{QStringLiteral("a.jpg"), QStringLiteral("l_a.jpg"), QStringLiteral("gone.jpg"),
                            QStringLiteral("s_a.jpg")};
    // The length of the name varies the pattern: 5 for a.jpg, 7 for both variants. The two
    // variants thus hold the same bytes, and the test tells the files apart by path and id.
    for (const QString& name : names)
        if (name != QStringLiteral("gone.jpg")) BakFile(name, PatternBytes(500, quint32(name.size())));
    SetFiles(names);

    // Entries are numbered from 1 by their place in the list, and the missing file keeps its
    // number: gone.jpg is third, so it is reported as 序号3. The fourth entry is still sent after
    // it.
    EXPECT_EQ(Run(), QStringLiteral("序号3：上传图文失败！原始图文不存在！"));

    const QJsonArray files = Fake().BaiduFiles();
    // names[2] is left out, so the row's text must be three ids joined by commas, with no empty
    // place where the missing file stood.
    const QStringList expected{FsIdOf(files, Remote(names[0])), FsIdOf(files, Remote(names[1])),
                               FsIdOf(files, Remote(names[3]))};
    EXPECT_EQ(NewRemoteId(), expected.join(QLatin1Char(',')));
}

TEST_F(BaiduStoreTest, EmptyVariantIsNotSentSinceTheNetdiskTakesNoEmptyFile) {
    UseBackup();
    BakFile(QStringLiteral("a.jpg"), PatternBytes(500));
    BakFile(QStringLiteral("s_a.jpg"), {});
    SetFiles({QStringLiteral("a.jpg"), QStringLiteral("s_a.jpg")});

    // An empty file is passed over without a failure text, unlike a missing one, which is reported
    // under its number.
    EXPECT_EQ(Run(), QString()) << ErrorLog().toStdString();

    // The picture went up; the empty variant asked for nothing, and has no id in the row.
    EXPECT_EQ(Fake().BaiduFile(Remote(QStringLiteral("a.jpg"))), PatternBytes(500));
    // Each file sent starts with a precreate, so a single one shows that the empty variant was
    // dropped before its first request.
    EXPECT_EQ(Fake().Requests(QStringLiteral("precreate")).size(), 1);
    EXPECT_EQ(NewRemoteId(), FsIdOf(Fake().BaiduFiles(), Remote(QStringLiteral("a.jpg"))));
}

TEST_F(BaiduStoreTest, AnswerQuotedInAResultIsCutToAboutOneKilobyte) {
    UseBackup();
    BakFile(QStringLiteral("a.jpg"), PatternBytes(100));
    SetFiles({QStringLiteral("a.jpg")});
    // A captive portal's page of 100 KB in place of the netdisk's answer.
    Fail(QStringLiteral("precreate"), QStringLiteral("status"),
         {{QStringLiteral("status"), 200}, {QStringLiteral("body"), QString(100000, u'登')}});

    const QString result = Run();

    EXPECT_TRUE(result.startsWith(QStringLiteral("序号1：预上传失败！详细信息：登登")))
        << result.left(100).toStdString();
    EXPECT_LT(result.size(), 1100);
    EXPECT_TRUE(result.endsWith(QStringLiteral("（共100000字符）")));
}

// The request to answer, the body to answer it with and the text that must come of it. The strings
// are UTF-8 and are converted with fromUtf8.
struct AnswerCase {
    const char* route;
    const char* body;
    const char* expected;  // the result after "序号1："
};

class BaiduAnswerShapeTest : public BaiduStoreTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(BaiduAnswerShapeTest, UnusableAnswerFailsTheFile) {
    UseBackup();
    BakFile(QStringLiteral("a.jpg"), PatternBytes(100));
    SetFiles({QStringLiteral("a.jpg")});
    const QString body = QString::fromUtf8(GetParam().body);
    // The status is 200 in every case, so the failure has to be recognised from the body alone.
    Fail(QString::fromUtf8(GetParam().route), QStringLiteral("status"),
         {{QStringLiteral("status"), 200},
          {QStringLiteral("body"), body},
          {QStringLiteral("content_type"), QStringLiteral("application/json")}});

    EXPECT_EQ(Run(), QStringLiteral("序号1：") + QString::fromUtf8(GetParam().expected));
    // Holds for the create cases too, where the part has already been accepted: without a
    // successful create there is no file.
    EXPECT_FALSE(Fake().BaiduFile(Remote(QStringLiteral("a.jpg"))).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BaiduAnswerShapeTest,
    ::testing::Values(
        AnswerCase{"precreate", "<html>bad</html>", "预上传失败！详细信息：<html>bad</html>"},
        AnswerCase{"precreate", R"({"errno":0})", R"(预上传解析uploadid失败！详细信息：{"errno":0})"},
        AnswerCase{"precreate", R"({"uploadid":""})", R"(预上传获取uploadid失败！详细信息：{"uploadid":""})"},
        AnswerCase{"precreate", "[1,2]", "预上传失败！详细信息：[1,2]"},
        AnswerCase{"superfile2", R"({"request_id":1})", R"(分片0上传解析md5失败！详细信息：{"request_id":1})"},
        AnswerCase{"superfile2", R"({"md5":""})", R"(分片0上传获取md5失败！详细信息：{"md5":""})"},
        AnswerCase{"superfile2", "oops", "分片0上传失败！详细信息：oops"},
        AnswerCase{"create", R"({"errno":-7,"errmsg":"file name is invalid or no access"})",
                   "创建图文失败！详细信息：-7"},
        AnswerCase{"create", "not json", "创建图文失败！详细信息：not json"}));

TEST_F(BaiduStoreTest, EmptyCodeSendsNothingAndLeavesThePanelAlone) {
    UseBackup();
    Settings().baidu.B_N_code.clear();
    BakFile(QStringLiteral("a.jpg"), PatternBytes(100));
    SetFiles({QStringLiteral("a.jpg")});

    // The text has no 序号 before it: the run fails as a whole, before any entry is begun.
    EXPECT_EQ(Run(), QStringLiteral("授权码为空，请重新输入！"));
    EXPECT_TRUE(Fake().Requests().isEmpty());
    EXPECT_TRUE(PanelOps().isEmpty());
}

// The age is counted in calendar days of the run's clock, which stands far from the
// machine's date so that a rule read from the machine's clock cannot pass.
struct TokenAgeCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores, as GoogleTest requires.
    const char* name;
    const char16_t* dateToken;
    bool renewed;
    int ageRecords;  // "unreadable date" error records
};

class BaiduTokenAgeTest : public BaiduStoreTest, public ::testing::WithParamInterface<TokenAgeCase> {};

TEST_P(BaiduTokenAgeTest, TokenIsRenewedFromItsThirtiethCalendarDay) {
    FakeClock clock;
    // Half a minute past midnight, where calendar days and spans of 24 hours differ most: a moment
    // 31 seconds earlier already belongs to the day before.
    clock.SetWallTime(QDateTime(QDate(2041, 6, 15), QTime(0, 0, 30)));
    UseClock(clock);
    UseBackup();
    const QString oldToken = Settings().baidu.B_N_access_token;
    Settings().baidu.B_N_date_token = QString::fromUtf16(GetParam().dateToken);
    BakFile(QStringLiteral("a.jpg"), PatternBytes(100));
    SetFiles({QStringLiteral("a.jpg")});

    EXPECT_EQ(Run(), QString());

    // Only a date that cannot be read is recorded; a token that is merely old is renewed without
    // an error record.
    EXPECT_EQ(ErrorRecords(LocationCode::kTokenAge), GetParam().ageRecords);
    const QJsonArray tokenRequests = Fake().Requests(QStringLiteral("oauth_token"));
    ASSERT_EQ(tokenRequests.size(), GetParam().renewed ? 1 : 0);
    // Covers the unreadable dates as well: the upload has succeeded with the stored token, which
    // must be unchanged.
    if (!GetParam().renewed) {
        EXPECT_EQ(Settings().baidu.B_N_access_token, oldToken);
        return;
    }
    // Shows that the token was renewed with the refresh token and not by redeeming the code again.
    EXPECT_EQ(tokenRequests[0].toObject().value(u"query").toObject().value(u"grant_type").toString(),
              QStringLiteral("refresh_token"));
    EXPECT_NE(Settings().baidu.B_N_access_token, oldToken);
    // The new token is dated by the run's clock, in the file as in memory.
    EXPECT_EQ(Settings().baidu.B_N_date_token, QStringLiteral("2041-06-15 00:00:30"));
    EXPECT_EQ(ReadSettingText(ProgramFolder(), u"Baidu_NetDisk_Cfg", u"B_N_date_token"),
              Settings().baidu.B_N_date_token);
}

INSTANTIATE_TEST_SUITE_P(Ages, BaiduTokenAgeTest,
                         ::testing::Values(TokenAgeCase{"today", u"2041-06-15 00:00:00", false, 0},
                                           TokenAgeCase{"day29", u"2041-05-17 00:00:00", false, 0},
                                           // 29 days and 31 seconds ago, but on the 30th calendar day
                                           TokenAgeCase{"day30", u"2041-05-16 23:59:59", true, 0},
                                           TokenAgeCase{"day30HandEdited", u"2041-5-16", true, 0},
                                           TokenAgeCase{"yearsOld", u"2039-01-01 10:00:00", true, 0},
                                           // an unreadable date is logged and the stored token used
                                           TokenAgeCase{"unreadable", u"last spring", false, 1},
                                           TokenAgeCase{"impossibleDay", u"2041-02-30 10:00:00", false, 1}),
                         [](const ::testing::TestParamInfo<TokenAgeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(BaiduStoreTest, CodeIsRedeemedWhenNoTokenIsStored) {
    UseBackup();
    Settings().baidu.B_N_access_token.clear();
    BakFile(QStringLiteral("a.jpg"), PatternBytes(100));
    SetFiles({QStringLiteral("a.jpg")});

    EXPECT_EQ(Run(), QString());
    EXPECT_FALSE(Settings().baidu.B_N_access_token.isEmpty());
    // The request must carry the code from the settings, which sets this first exchange apart from
    // a renewal.
    EXPECT_EQ(Fake().Requests(QStringLiteral("oauth_token"))[0].toObject().value(u"query").toObject().value(u"code"),
              code_);
}

// The kind of failure the fake plays on the token request, its parameters and the whole text the
// run must return.
struct TokenFailureCase {
    const char* kind;
    QJsonObject params;
    const char* expected;
};

class BaiduTokenFailureTest : public BaiduStoreTest, public ::testing::WithParamInterface<TokenFailureCase> {};

TEST_P(BaiduTokenFailureTest, FailureStopsTheRunBeforeAnyTransferAndKeepsTheFile) {
    UseBackup();
    // Without a stored token the run has to ask for one, which is what leads it into the failure
    // armed below.
    Settings().baidu.B_N_access_token.clear();
    BakFile(QStringLiteral("a.jpg"), PatternBytes(100));
    SetFiles({QStringLiteral("a.jpg")});
    QJsonObject params = GetParam().params;
    params.insert(QStringLiteral("times"), -1);  // curl sends a request again on a dropped reused connection
    Fail(QStringLiteral("oauth_token"), QString::fromUtf8(GetParam().kind), params);

    EXPECT_EQ(Run(), QString::fromUtf8(GetParam().expected));
    // Read from the settings file, not from memory: a failed exchange must not leave a date there
    // for a token that was never received.
    EXPECT_TRUE(ReadSettingText(ProgramFolder(), u"Baidu_NetDisk_Cfg", u"B_N_date_token").isEmpty());
    EXPECT_TRUE(PanelOps().isEmpty());
    EXPECT_TRUE(Fake().Requests(QStringLiteral("precreate")).isEmpty());
    // Only the dropped connection is a transport error and gets a record. An error answer, even
    // with status 502, is still an answer and shows only in the result.
    EXPECT_EQ(ErrorRecords(LocationCode::kHttpGet), QString::fromUtf8(GetParam().kind) == u"drop" ? 1 : 0);
    EXPECT_FALSE(ErrorLog().contains(HttpsFakeFixture::SecretKey()));
}

// An OAuth error is written as error[description]. A dropped connection leaves the detail empty,
// an empty token has a text of its own, and the 502 answer is quoted by its body, without the
// status number.
INSTANTIATE_TEST_SUITE_P(Answers, BaiduTokenFailureTest,
                         ::testing::Values(TokenFailureCase{"oauth_error",
                                                            {{QStringLiteral("error"), QStringLiteral("invalid_grant")},
                                                             {QStringLiteral("description"), QStringLiteral("used")}},
                                                            "获取Token失败！详细信息：invalid_grant[used]"},
                                           TokenFailureCase{"drop", {}, "获取Token失败！详细信息："},
                                           TokenFailureCase{
                                               "status",
                                               {{QStringLiteral("status"), 200},
                                                {QStringLiteral("body"), QStringLiteral(R"({"access_token":""})")}},
                                               "获取Token失败！Token为空！"},
                                           TokenFailureCase{"status",
                                                            {{QStringLiteral("status"), 502},
                                                             {QStringLiteral("body"), QStringLiteral("gateway")}},
                                                            "获取Token失败！详细信息：gateway"}));

TEST_F(BaiduStoreTest, NetworkFailureKeepsTheTransportTextAndNoTokenIsLogged) {
    UseBackup();
    BakFile(QStringLiteral("a.jpg"), PatternBytes(kPart + 10));
    SetFiles({QStringLiteral("a.jpg")});
    Fail(QStringLiteral("superfile2"), QStringLiteral("drop"));

    const QString result = Run();

    // Only the beginning is compared, since what follows the bracket is the transport's own
    // wording.
    EXPECT_TRUE(result.startsWith(QStringLiteral("序号1：上传失败！详细信息：Error sending data: (")))
        << result.toStdString();
    EXPECT_EQ(ErrorRecords(LocationCode::kUploadFile), 1);
    EXPECT_FALSE(ErrorLog().contains(Settings().baidu.B_N_access_token));
    EXPECT_FALSE(result.contains(Settings().baidu.B_N_access_token));
}

TEST_F(BaiduStoreTest, StopDuringAPartEndsTheRunWithTheStopMarker) {
    UseBackup();
    BakFile(QStringLiteral("a.jpg"), PatternBytes(3 * kPart));
    BakFile(QStringLiteral("b.jpg"), PatternBytes(100));
    SetFiles({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    sink_.onPartProgress = [this](const PartProgressView&) { AskStop(); };

    const QString result = Run();

    // The stop is met before the second entry takes its number.
    EXPECT_EQ(result, QStringLiteral("序号1：终止传输！"));
    EXPECT_EQ(Result().runFailure.value_or(EntryResult()).kind, OutcomeKind::Stopped);
    EXPECT_FALSE(Fake().BaiduFile(Remote(QStringLiteral("a.jpg"))).has_value());
    EXPECT_TRUE(Fake().Requests(QStringLiteral("create")).isEmpty());
    EXPECT_EQ(ErrorRecords(LocationCode::kUploadFile), 0);
    EXPECT_EQ(PanelOps().last(), ProgressOp::End);
}

TEST_F(BaiduStoreTest, BackupProbeUploadsTheTestFile) {
    UseBackup();
    Settings().baidu.B_N_folder = QStringLiteral("check");

    EXPECT_EQ(Run(StoreMode::Probe), QString());

    const auto sent =
        Fake().BaiduFile(QStringLiteral("/apps/澄枫映册助手/check/澄枫映册助手_备份_百度网盘验证文件.txt"));
    ASSERT_TRUE(sent.has_value());
    EXPECT_TRUE(sent->startsWith(QStringLiteral("澄枫测试客户，您好：\r\n").toUtf8()));
}

// A file the netdisk already holds (a retried row): precreate answers return_type 2 with the
// file's record, which is that file's success and its id, with nothing more sent.
TEST_F(BaiduStoreTest, RapidUploadAtPrecreateIsASuccessWithTheFilesId) {
    UseBackup();
    // Over one part long, so an ordinary upload would need two superfile2 requests and a create;
    // their absence below means something.
    BakFile(QStringLiteral("a.jpg"), PatternBytes(kPart + 5));
    SetFiles({QStringLiteral("a.jpg")});
    Fail(QStringLiteral("precreate"), QStringLiteral("rapid_upload"));

    EXPECT_EQ(Run(), QString());
    EXPECT_FALSE(NewRemoteId().isEmpty());
    EXPECT_TRUE(Fake().Requests(QStringLiteral("superfile2")).isEmpty());
    EXPECT_TRUE(Fake().Requests(QStringLiteral("create")).isEmpty());
}

// The request at which the token is refused, and the form and parameters of the refusal.
struct RefusedTokenCase {
    const char* route;
    const char* kind;
    QJsonObject params;
};

class BaiduRefusedTokenTest : public BaiduStoreTest, public ::testing::WithParamInterface<RefusedTokenCase> {};

// A token refused before its thirty days is renewed once with the refresh token, stored,
// and the file tried again with it.
TEST_P(BaiduRefusedTokenTest, IsRenewedOnceAndTheFileTriedAgain) {
    UseBackup();
    const QString oldToken = Settings().baidu.B_N_access_token;
    const QByteArray bytes = PatternBytes(kPart + 5);
    BakFile(QStringLiteral("a.jpg"), bytes);
    SetFiles({QStringLiteral("a.jpg")});
    Fail(QString::fromUtf8(GetParam().route), QString::fromUtf8(GetParam().kind), GetParam().params);

    EXPECT_EQ(Run(), QString());

    const QJsonArray tokenRequests = Fake().Requests(QStringLiteral("oauth_token"));
    // Exactly one renewal, although the file goes through its requests again afterwards.
    ASSERT_EQ(tokenRequests.size(), 1);
    EXPECT_EQ(tokenRequests[0].toObject().value(u"query").toObject().value(u"grant_type").toString(),
              QStringLiteral("refresh_token"));
    EXPECT_NE(Settings().baidu.B_N_access_token, oldToken);
    EXPECT_EQ(ReadSettingText(ProgramFolder(), u"Baidu_NetDisk_Cfg", u"B_N_date_token"),
              Settings().baidu.B_N_date_token);
    // The second try must deliver the whole file, also when the refusal came at a part or at
    // create, with earlier steps already done.
    EXPECT_EQ(Fake().BaiduFile(Remote(QStringLiteral("a.jpg"))), bytes);
}

// The refusal can come at any of the three steps and in two forms: an errno of -6 or 111 in the
// answer to precreate or create, and an error_code of 110 with status 401 for a part.
INSTANTIATE_TEST_SUITE_P(
    Answers, BaiduRefusedTokenTest,
    ::testing::Values(RefusedTokenCase{"precreate", "xpan_errno", {{QStringLiteral("errno"), -6}}},
                      RefusedTokenCase{"precreate", "xpan_errno", {{QStringLiteral("errno"), 111}}},
                      RefusedTokenCase{"superfile2",
                                       "pcs_error",
                                       {{QStringLiteral("error_code"), 110}, {QStringLiteral("status"), 401}}},
                      RefusedTokenCase{"create", "xpan_errno", {{QStringLiteral("errno"), -6}}}));

// A token the service keeps refusing is renewed only once in a run: the refresh token is
// single-use, and the failure is left to the next attempt.
TEST_F(BaiduStoreTest, ATokenRefusedAgainIsNotRenewedTwice) {
    UseBackup();
    BakFile(QStringLiteral("a.jpg"), PatternBytes(100));
    BakFile(QStringLiteral("b.jpg"), PatternBytes(100));
    SetFiles({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    // Refuses every precreate, so the renewed token fails as well.
    Fail(QStringLiteral("precreate"), QStringLiteral("xpan_errno"),
         {{QStringLiteral("errno"), -6}, {QStringLiteral("times"), -1}});

    const QString result = Run();

    EXPECT_TRUE(result.startsWith(QStringLiteral("序号1："))) << result.toStdString();
    // Both entries are tried and reported: the first uses up the run's one renewal, and the second
    // fails without asking for another token.
    EXPECT_TRUE(result.contains(QStringLiteral("序号2："))) << result.toStdString();
    EXPECT_EQ(Fake().Requests(QStringLiteral("oauth_token")).size(), 1);
}

namespace {

// The netdisk paths that match "<remote stem>.<14 digits><extension>".
QStringList KeptOn(const QJsonArray& files, const QString& remoteStem, const QString& extension) {
    const QRegularExpression kept(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(remoteStem) + QStringLiteral("\\.\\d{14}") + QRegularExpression::escape(extension)));
    QStringList paths;
    for (const QJsonValue& f : files)
        if (kept.match(f.toObject().value(u"path").toString()).hasMatch())
            paths << f.toObject().value(u"path").toString();
    return paths;
}

}  // namespace

// A re-send of a file whose copy on the netdisk has other bytes (a local file cut short since)
// keeps that copy beside the new one under its dated name; a re-send of the same bytes keeps
// nothing more.
TEST_F(BaiduStoreTest, ReplacingADifferingCopyKeepsItUnderADatedName) {
    UseBackup();
    SetFiles({QStringLiteral("a.jpg")});
    BakFile(QStringLiteral("a.jpg"), PatternBytes(5000));
    ASSERT_EQ(Run(), QString()) << ErrorLog().toStdString();
    BakFile(QStringLiteral("a.jpg"), PatternBytes(1200));
    ASSERT_EQ(Run(), QString()) << ErrorLog().toStdString();

    EXPECT_EQ(Fake().BaiduFile(Remote(QStringLiteral("a.jpg"))), PatternBytes(1200));
    const QStringList kept = KeptOn(Fake().BaiduFiles(), Remote(QStringLiteral("a")), QStringLiteral(".jpg"));
    ASSERT_EQ(kept.size(), 1) << Fake().BaiduFiles().size();
    EXPECT_EQ(Fake().BaiduFile(kept[0]), PatternBytes(5000));
    EXPECT_EQ(NewRemoteId(), FsIdOf(Fake().BaiduFiles(), Remote(QStringLiteral("a.jpg"))));

    ASSERT_EQ(Run(), QString()) << ErrorLog().toStdString();
    EXPECT_EQ(KeptOn(Fake().BaiduFiles(), Remote(QStringLiteral("a")), QStringLiteral(".jpg")), kept);
    EXPECT_EQ(Fake().BaiduFiles().size(), 2);
}
