// The DingTalk multipart upload (init, query, object storage PUTs, commit) against the
// HTTPS fake.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>

#include "logs/LocationCodes.h"
#include "stores/ProbeFile.h"
#include "support/ByteFiles.h"
#include "support/DingtalkStoreFixture.h"
#include "support/HttpTestSupport.h"
#include "support/QtPrinters.h"

namespace {

// Drives whole uploads through the fake service and reads back what it recorded. One upload is an
// init, a query for the targets of up to 30 parts, one PUT per part of at most kPart bytes,
// further queries as needed, and a commit that makes the file appear in the folder. Tests plant a
// fault or hook the progress callback first, make the upload, then compare outcome, message, error
// records and request bodies. The request counts matter as much as the outcome: a failure must
// keep the later steps from being sent.
constexpr qint64 kPart = 1048576;

// Text that is not a JSON object turns into an empty object without a warning, so a typing slip in
// a case's params plants the fault with no parameters.
QJsonObject Params(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// The part numbers each query asked for: "1-30 31-32".
QString QueriedParts(const QJsonArray& queries) {
    QStringList batches;
    // Only the first and last number of each batch are shown, so a gap or a changed order between
    // them would not be seen.
    for (const QJsonValue& q : queries) {
        const QJsonArray numbers = QJsonDocument::fromJson(q.toObject().value(u"text").toString().toUtf8())
                                       .object()
                                       .value(u"partNumbers")
                                       .toArray();
        // A query without part numbers becomes "none", which matches no expected text and makes
        // the failure readable.
        batches << (numbers.isEmpty()
                        ? QStringLiteral("none")
                        : QStringLiteral("%1-%2").arg(numbers.first().toInt()).arg(numbers.last().toInt()));
    }
    return batches.join(u' ');
}

QString Text(const QJsonValue& request) { return request.toObject().value(u"text").toString(); }

}  // namespace

struct PartCountCase {
    const char* name;
    qint64 size;
    int puts;
    const char* queries;
};

class DingtalkPartCountTest : public DingtalkStoreTest, public ::testing::WithParamInterface<PartCountCase> {};

TEST_P(DingtalkPartCountTest, FileArrivesWholeInItsParts) {
    UsePrepared();
    const QByteArray bytes = PatternBytes(GetParam().size);
    const QString path = BakFile(QStringLiteral("图 a.jpg"), bytes);

    const DingtalkOutcome outcome = Uploader().DingtalkUploadFile(path);

    ASSERT_TRUE(outcome.IsSuccess()) << outcome.detail.toStdString() << ErrorTexts().toStdString();
    EXPECT_EQ(Ding().FileIn(Settings().dingtalk.D_folderid, QStringLiteral("图 a.jpg")), bytes);
    const QJsonArray puts = Fake().Requests(QStringLiteral("oss_part"));
    EXPECT_EQ(puts.size(), GetParam().puts);
    EXPECT_EQ(QueriedParts(Fake().Requests(QStringLiteral("dingtalk_query"))), QString::fromUtf8(GetParam().queries));
    for (const QJsonValue& put : puts) {
        EXPECT_TRUE(RequestHeader(put.toObject(), QStringLiteral("Content-Type")).isNull());
        EXPECT_FALSE(put.toObject().value(u"chunked").toBool());
    }
    // What is left after the full parts: 31 MiB and one byte in 32 parts leaves 1. An exact 1 MiB
    // leaves 1048576, so no empty second part may follow.
    EXPECT_EQ(puts.last().toObject().value(u"body_size").toInteger(), GetParam().size - (GetParam().puts - 1) * kPart);
    EXPECT_EQ(progress_.events.mid(0, 2), (QStringList{QStringLiteral("size %1").arg(GetParam().size),
                                                       QStringLiteral("start 0/%1").arg(GetParam().puts)}));
    // Carries the size of the last part, not of the file: "finish 1" for 1 MiB and one byte.
    EXPECT_EQ(progress_.events.last(),
              QStringLiteral("finish %1").arg(GetParam().size - (GetParam().puts - 1) * kPart));
    EXPECT_TRUE(QDir(ProgramFolder()).exists(QStringLiteral("D_BlockList")));
}

// The sizes sit on the edges: exactly one part, one byte more, and one byte past 31 parts. The
// last needs 32 parts, more than one query covers, so a second batch follows.
INSTANTIATE_TEST_SUITE_P(Sizes, DingtalkPartCountTest,
                         ::testing::Values(PartCountCase{"OneMiB", kPart, 1, "1-1"},
                                           PartCountCase{"OneMiBAndOneByte", kPart + 1, 2, "1-2"},
                                           PartCountCase{"ThirtyOneMiBAndOneByte", 31 * kPart + 1, 32, "1-30 31-32"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DingtalkStoreTest, RequestBodiesKeepTheirMembersInOrderAndTypes) {
    UsePrepared();
    const QString path = BakFile(QStringLiteral("a.jpg"), PatternBytes(10));
    ASSERT_TRUE(Uploader().DingtalkUploadFile(path).IsSuccess());

    const QString init = Text(Fake().Requests(QStringLiteral("dingtalk_init")).first());
    // Compared as raw text, because comparing parsed objects would hide the member order. The size
    // must be a bare number.
    EXPECT_EQ(init, QStringLiteral("{\"option\":{\"storageDriver\":\"DINGTALK\",\"preCheckParam\":{\"md5\":\"%1\","
                                   "\"size\":10,\"parentId\":\"%2\",\"name\":\"a.jpg\"}}}")
                        .arg(Md5Hex(PatternBytes(10)), Settings().dingtalk.D_folderid));
    QString commit = Text(Fake().Requests(QStringLiteral("dingtalk_commit")).first());
    // The test cannot know the key in advance, so a fixed letter takes its place and the rest can
    // be compared exactly.
    commit.replace(QRegularExpression(QStringLiteral("\"uploadKey\":\"[^\"]+\"")),
                   QStringLiteral("\"uploadKey\":\"K\""));
    // The types are part of the check: size is a number, while convertToOnlineDoc is the string
    // "false", not a boolean.
    EXPECT_EQ(commit,
              QStringLiteral("{\"uploadKey\":\"K\",\"name\":\"a.jpg\",\"option\":{\"size\":10,"
                             "\"conflictStrategy\":\"OVERWRITE\",\"convertToOnlineDoc\":\"false\","
                             "\"appProperties\":[{\"name\":\"uFile\",\"value\":\"1\",\"visibility\":\"PUBLIC\"}]}}"));
    // A second upload of the same name replaces the file.
    const QString again = BakFile(QStringLiteral("a.jpg"), PatternBytes(20, 7));
    ASSERT_TRUE(Uploader().DingtalkUploadFile(again).IsSuccess());
    EXPECT_EQ(Ding().FileIn(Settings().dingtalk.D_folderid, QStringLiteral("a.jpg")), PatternBytes(20, 7));
    EXPECT_EQ(Ding().Files().size(), 1);
}

// detailStart must open the message, not merely occur in it. The outcome has no default, so a case
// that leaves it out silently gets the enum's zero value.
struct EarlyFailureCase {
    const char* name;
    const char* route;
    const char* kind;
    const char* params;
    const char* detailStart;
    const char* code;  // error record expected; empty: none
    OutcomeKind outcome;
};

class DingtalkEarlyFailureTest : public DingtalkStoreTest, public ::testing::WithParamInterface<EarlyFailureCase> {};

TEST_P(DingtalkEarlyFailureTest, FailureBeforeThePartsSendsNoPartAndNoCommit) {
    UsePrepared();
    // Makes three parts, the last of 5 bytes, which is why FewerTargetsThanParts names part 3 as
    // the one lacking a target.
    const QString path = BakFile(QStringLiteral("a.jpg"), PatternBytes(2 * kPart + 5));
    Fail(QString::fromUtf8(GetParam().route), QString::fromUtf8(GetParam().kind), Params(GetParam().params));

    const DingtalkOutcome outcome = Uploader().DingtalkUploadFile(path);

    EXPECT_EQ(outcome.kind, GetParam().outcome);
    EXPECT_TRUE(outcome.detail.startsWith(QString::fromUtf8(GetParam().detailStart))) << outcome.detail.toStdString();
    const QString code = QString::fromUtf8(GetParam().code);
    EXPECT_EQ(ErrorCodes(), code.isEmpty() ? QStringList() : QStringList{code}) << ErrorTexts().toStdString();
    EXPECT_EQ(Count(QStringLiteral("oss_part")) + Count(QStringLiteral("dingtalk_commit")), 0);
}

// The same kind of init answer gives Refused or Authorization depending only on the code inside
// it. Refused or unreadable answers to init and query leave no error record; dropped connections
// and unusable part targets do, each under the code expected for that step.
INSTANTIATE_TEST_SUITE_P(
    Answers, DingtalkEarlyFailureTest,
    ::testing::Values(
        EarlyFailureCase{"InitNotJson", "dingtalk_init", "html", "{}", "：初始化文件分片上传失败！", "",
                         OutcomeKind::Refused},
        EarlyFailureCase{"InitRefused", "dingtalk_init", "api_error", R"({"code":"spaceQuotaInsufficient"})",
                         "：初始化文件分片上传失败！", "", OutcomeKind::Refused},
        EarlyFailureCase{"InitTokenRefused", "dingtalk_init", "api_error", R"({"code":"InvalidAuthentication"})",
                         "：初始化文件分片上传失败！", "", OutcomeKind::Authorization},
        EarlyFailureCase{"InitDropped", "dingtalk_init", "drop", R"({"times":2})", "：初始化文件分片上传失败！",
                         "F_10016", OutcomeKind::Network},
        EarlyFailureCase{"QueryErrorWith200", "dingtalk_query", "error_200", "{}", "：获取文件分片上传信息失败！", "",
                         OutcomeKind::Refused},
        EarlyFailureCase{"QueryTokenRefused", "dingtalk_query", "api_error", R"({"code":"InvalidAuthentication"})",
                         "：获取文件分片上传信息失败！", "", OutcomeKind::Authorization},
        EarlyFailureCase{"QueryDropped", "dingtalk_query", "drop", R"({"times":2})", "：获取文件分片上传信息失败！",
                         "F_10017", OutcomeKind::Network},
        EarlyFailureCase{"FewerTargetsThanParts", "dingtalk_query", "fewer_infos", "{}",
                         "：上传失败！详细信息：分片上传信息不足：第3片", "F_10005", OutcomeKind::Refused},
        EarlyFailureCase{"TargetWithoutAuthorization", "dingtalk_query", "incomplete_infos", "{}",
                         "：上传失败！详细信息：分片上传信息不足：第1片", "F_10005", OutcomeKind::Refused}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DingtalkStoreTest, EmptyFileGoesUpAsOneEmptyPart) {
    UsePrepared();
    const DingtalkOutcome outcome = Uploader().DingtalkUploadFile(BakFile(QStringLiteral("s_a.jpg"), {}));
    ASSERT_TRUE(outcome.IsSuccess()) << outcome.detail.toStdString() << ErrorTexts().toStdString();
    // The file has to exist with no bytes; one that never arrived would not compare equal.
    EXPECT_EQ(Ding().FileIn(Settings().dingtalk.D_folderid, QStringLiteral("s_a.jpg")), QByteArray());
    // Dividing 0 bytes by the part size would give no part at all, so an empty file needs its one
    // part as a special case.
    EXPECT_EQ(QueriedParts(Fake().Requests(QStringLiteral("dingtalk_query"))), QStringLiteral("1-1"));
    EXPECT_EQ(Fake().Requests(QStringLiteral("oss_part")).first().toObject().value(u"body_size").toInteger(), 0);
}

TEST_F(DingtalkStoreTest, PartsGoToTheTargetsOfTheirOwnNumbersWhateverTheAnswersOrder) {
    UsePrepared();
    // Four parts, the last only 11 bytes, so parts put in each other's places would change the
    // file.
    const QByteArray bytes = PatternBytes(3 * kPart + 11);
    const QString path = BakFile(QStringLiteral("a.jpg"), bytes);
    Fail(QStringLiteral("dingtalk_query"), QStringLiteral("reversed_infos"));

    const DingtalkOutcome outcome = Uploader().DingtalkUploadFile(path);

    ASSERT_TRUE(outcome.IsSuccess()) << outcome.detail.toStdString() << ErrorTexts().toStdString();
    EXPECT_EQ(Ding().FileIn(Settings().dingtalk.D_folderid, QStringLiteral("a.jpg")), bytes);
}

TEST_F(DingtalkStoreTest, SignaturesNearTheirEndAreAskedForAgainBeforeAPartGoesOut) {
    UsePrepared();
    // Signatures of two seconds and a line that takes over a second per part: the second
    // part would go out under a signature that runs out on the way.
    Ding().SetSignatureSeconds(2);
    int slowedPart = -1;
    progress_.onBytes = [&](qint64 bytes) {
        // The part in progress is told by how many start events have been recorded so far.
        const int part = int(progress_.events.filter(QStringLiteral("start")).size());
        // Reports without data and further reports of a part already slowed pass at once, so each
        // part is delayed a single time.
        if (bytes <= 0 || part == slowedPart) return;
        slowedPart = part;
        // After one pause about 0.8 of the 2 seconds remain, less than the 1.2 the next part
        // needs. Parts 2 and 3 are therefore each preceded by a new query.
        QThread::msleep(1200);
    };
    const QByteArray bytes = PatternBytes(3 * kPart);
    const QString path = BakFile(QStringLiteral("a.jpg"), bytes);

    const DingtalkOutcome outcome = Uploader().DingtalkUploadFile(path);

    ASSERT_TRUE(outcome.IsSuccess()) << outcome.detail.toStdString() << ErrorTexts().toStdString();
    EXPECT_EQ(Ding().FileIn(Settings().dingtalk.D_folderid, QStringLiteral("a.jpg")), bytes);
    EXPECT_EQ(Count(QStringLiteral("oss_part")), 3);
    // Asked again for what was left of the batch, not for parts already sent.
    EXPECT_EQ(QueriedParts(Fake().Requests(QStringLiteral("dingtalk_query"))), QStringLiteral("1-3 2-3 3-3"));
}

TEST_F(DingtalkStoreTest, AnswerQuotedInTheMessageIsCutToAboutOneKilobyte) {
    UsePrepared();
    const QString path = BakFile(QStringLiteral("a.jpg"), PatternBytes(10));
    // A captive portal's page instead of object storage's answer.
    const QString page = QStringLiteral("<html>") + QString(100000, u'登') + QStringLiteral("</html>");
    // Status 200 on purpose: the unexpected body alone has to make the part fail.
    Fail(QStringLiteral("oss_part"), QStringLiteral("status"),
         QJsonObject{{QStringLiteral("status"), 200}, {QStringLiteral("body"), page}});

    const DingtalkOutcome outcome = Uploader().DingtalkUploadFile(path);

    EXPECT_TRUE(outcome.detail.startsWith(QStringLiteral("：创建图文失败！详细信息：<html>登登")))
        << outcome.detail.left(200).toStdString();
    EXPECT_LT(outcome.detail.size(), 1100);
    // The note gives the full length: 6 characters of opening tag, 100000 of filler and 7 of
    // closing tag make 100013.
    EXPECT_TRUE(outcome.detail.endsWith(QStringLiteral("（共100013字符）"))) << outcome.detail.right(40).toStdString();
}

TEST_F(DingtalkStoreTest, ObjectStorageErrorBodyEndsTheFileWithoutCommit) {
    UsePrepared();
    const QString path = BakFile(QStringLiteral("a.jpg"), PatternBytes(3 * kPart));
    Fail(QStringLiteral("oss_part"), QStringLiteral("oss_error"), Params(R"({"code":"InternalError","status":500})"));

    const DingtalkOutcome outcome = Uploader().DingtalkUploadFile(path);

    EXPECT_EQ(outcome.kind, OutcomeKind::Refused);
    EXPECT_TRUE(outcome.detail.startsWith(QStringLiteral("：创建图文失败！详细信息：<?xml")))
        << outcome.detail.toStdString();
    EXPECT_TRUE(outcome.detail.contains(QStringLiteral("<Code>InternalError</Code>")));
    // One request although three parts were due: the refused part is not sent again and the others
    // are not started.
    EXPECT_EQ(Count(QStringLiteral("oss_part")), 1);
    EXPECT_EQ(Count(QStringLiteral("dingtalk_commit")), 0);
}

struct CommitCase {
    const char* name;
    const char* kind;
    const char* params;
    const char* detailStart;
    OutcomeKind outcome = OutcomeKind::Refused;
};

class DingtalkCommitTest : public DingtalkStoreTest, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(DingtalkCommitTest, CommitAnswerWithoutADentryIdFails) {
    UsePrepared();
    // Two parts, so the messages below can name part 2: a failing commit is reported under the
    // number of the last part.
    const QString path = BakFile(QStringLiteral("a.jpg"), PatternBytes(kPart + 1));
    Fail(QStringLiteral("dingtalk_commit"), QString::fromUtf8(GetParam().kind), Params(GetParam().params));

    const DingtalkOutcome outcome = Uploader().DingtalkUploadFile(path);

    EXPECT_EQ(outcome.kind, GetParam().outcome);
    EXPECT_TRUE(outcome.detail.startsWith(QString::fromUtf8(GetParam().detailStart))) << outcome.detail.toStdString();
    EXPECT_TRUE(Ding().Files().isEmpty());
}

// The last two cases are valid JSON with status 200, told apart by shape. A dentry that is a
// string fails as unparsable, and a dentry object with an empty id fails as lacking a file id. The
// backslashes in their bodies belong to the outer JSON; Params removes that level.
INSTANTIATE_TEST_SUITE_P(
    Answers, DingtalkCommitTest,
    ::testing::Values(
        CommitCase{"ErrorAnswer", "api_error", R"({"code":"dentryNameConflict"})", "：分片2上传失败！详细信息：{"},
        CommitCase{"TokenRefused", "api_error", R"({"code":"InvalidAuthentication"})", "：分片2上传失败！详细信息：{",
                   OutcomeKind::Authorization},
        CommitCase{"NotJson", "html", "{}", "：分片2上传失败！详细信息：<html>"},
        CommitCase{"DentryNotAnObject", "status",
                   R"({"status":200,"body":"{\"dentry\":\"x\"}","content_type":"application/json"})",
                   "：分片2上传解析失败！详细信息：{\"dentry\":\"x\"}"},
        CommitCase{"DentryWithoutId", "status",
                   R"({"status":200,"body":"{\"dentry\":{\"id\":\"\"}}","content_type":"application/json"})",
                   "：分片2上传获取fileid失败！详细信息："}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DingtalkStoreTest, StopDuringAPartIsTypedAndNotLogged) {
    UsePrepared();
    const QString path = BakFile(QStringLiteral("a.jpg"), PatternBytes(3 * kPart));
    // The first report with data raises the stop, so it falls inside the first part rather than
    // before it.
    progress_.onBytes = [this](qint64 bytes) {
        if (bytes > 0) stop_ = true;
    };

    EXPECT_EQ(Uploader().DingtalkUploadFile(path).kind, OutcomeKind::Stopped);

    // At most one, not exactly one: the cut part may or may not have been recorded by the fake.
    EXPECT_LE(Count(QStringLiteral("oss_part")), 1);
    EXPECT_EQ(Count(QStringLiteral("dingtalk_commit")), 0);
    EXPECT_TRUE(errors_.isEmpty()) << ErrorTexts().toStdString();
}

TEST_F(DingtalkStoreTest, ConnectionLostInAPartIsANetworkFailure) {
    UsePrepared();
    const QString path = BakFile(QStringLiteral("a.jpg"), PatternBytes(3 * kPart));
    // 300000 bytes is well inside the first part of 1048576, so the connection breaks mid-body.
    Fail(QStringLiteral("oss_part"), QStringLiteral("drop"), Params(R"({"after":300000,"times":2})"));

    const DingtalkOutcome outcome = Uploader().DingtalkUploadFile(path);

    EXPECT_TRUE(outcome.detail.startsWith(QStringLiteral("：上传失败！详细信息：Error sending data: (")))
        << outcome.detail.toStdString();
    EXPECT_EQ(outcome.kind, OutcomeKind::Network);
    EXPECT_EQ(ErrorCodes(), QStringList{LocationCode::kUploadFile});
    EXPECT_EQ(Count(QStringLiteral("dingtalk_commit")), 0);
}

TEST_F(DingtalkStoreTest, NoTokenSecretOrSignatureReachesAMessageOrARecord) {
    UsePrepared();
    const QString path = BakFile(QStringLiteral("a.jpg"), PatternBytes(kPart + 1));
    Ding().SetSignatureSeconds(-1);  // object storage refuses, quoting the signature it got

    const DingtalkOutcome refused = Uploader().DingtalkUploadFile(path);
    // The second upload fails without an answer, so the text of a connection error is searched as
    // well as a quoted refusal.
    Fail(QStringLiteral("dingtalk_init"), QStringLiteral("drop"), Params(R"({"times":2})"));
    const DingtalkOutcome dropped = Uploader().DingtalkUploadFile(path);

    // The second upload broke off at init, so the last recorded PUT is still the one that was
    // refused.
    const QJsonObject put = LastRequest(Fake(), QStringLiteral("oss_part"));
    const QString authorization = RequestHeader(put, QStringLiteral("Authorization"));
    ASSERT_FALSE(authorization.isEmpty());
    // Takes what follows the last colon: "id:sig" gives "sig".
    const QString signature = authorization.section(u':', -1);
    // Shows that the refusal was really quoted in the message; without this, finding no signature
    // below would prove little.
    EXPECT_TRUE(refused.detail.contains(QStringLiteral("SignatureProvided"))) << refused.detail.toStdString();
    const QString texts = refused.detail + dropped.detail + ErrorTexts();
    for (const QString& secret : {signature, Settings().dingtalk.D_access_token, Settings().dingtalk.D_clientsecret})
        EXPECT_FALSE(texts.contains(secret)) << texts.toStdString();
}

TEST_F(DingtalkStoreTest, ProbeFileLandsInTheStorageFolder) {
    UsePrepared();
    EXPECT_EQ(
        ProbeFile::Content(StoreKind::Dingtalk, true, QStringLiteral("客户"), QStringLiteral("2025-06-15 07:24:00")),
        QStringLiteral("客户，您好：\r\n这是一份来自澄枫映册助手测试，备份图文将上传到您的钉盘上。\r\n"
                       "请注意当图文备份图文过大时可能会发送不成功，请手动上传到您的钉盘上！\r\n"
                       "2025-06-15 07:24:00\r\n")
            .toUtf8());
    EXPECT_TRUE(ProbeFile::Content(StoreKind::Dingtalk, false, QStringLiteral("客户"), QString())
                    .contains(QStringLiteral("请注意当恢复的图文过大时可能会下载不成功，请手动下载！").toUtf8()));
    const QString path = ProbeFile::Write(StoreKind::Dingtalk, ProgramFolder(), true, QStringLiteral("客户"));

    EXPECT_TRUE(Uploader().DingtalkUploadFile(path).IsSuccess());

    // Compared with the bytes on disk, since Write is given no time and the test cannot know its
    // text beforehand.
    EXPECT_EQ(Ding().FileIn(Settings().dingtalk.D_folderid, QStringLiteral("澄枫映册助手_备份_钉盘验证文件.txt")),
              ReadFileBytes(path));
}
