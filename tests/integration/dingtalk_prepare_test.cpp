// The DingTalk preparation (token, unionId, space, folder) against the HTTPS fake.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "base/DateText.h"
#include "config/SettingsFile.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"
#include "support/DingtalkStoreFixture.h"
#include "support/QtPrinters.h"

namespace {

// Exercises DingtalkPrepare against a fake DingTalk service, from the token through user, space
// and root listing to the folder. A test fills the shared settings through the fixture, may inject
// a fault on one route, runs the preparation, then compares the settings, the request log, the
// error records and the keys written to config.ini. Faults must be in place before the run, since
// the preparation sends its requests as it goes. The parameterized suites separate failures that
// end the preparation (token, unreadable listings while the value is still unknown) from failed
// steps that leave one value empty while the preparation still reports success.
QJsonObject Params(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Keeps the order in which the fake received the requests, so a comparison checks sequence as well
// as number. A request without a route would give an empty entry rather than be dropped.
QStringList Routes(const QJsonArray& requests) {
    QStringList routes;
    for (const QJsonValue& r : requests) routes << r.toObject().value(u"route").toString();
    return routes;
}

}  // namespace

// Each pass blanks one of the two credentials and leaves the other as the fixture set it, so
// either one alone must be enough to end the run.
TEST_F(DingtalkStoreTest, EmptyClientIdOrSecretEndsThePreparationWithoutARequest) {
    for (const bool emptyId : {true, false}) {
        UseUserSettings();
        (emptyId ? Settings().dingtalk.D_clientid : Settings().dingtalk.D_clientsecret).clear();
        const DingtalkOutcome outcome = Preparation().DingtalkPrepare();
        EXPECT_EQ(outcome.kind, OutcomeKind::Authorization);
        EXPECT_EQ(outcome.detail, QStringLiteral("Client ID或Client Secret为空，请重新输入！"));
    }
    // Checked after the loop, so it covers both passes: neither blank credential may lead to a
    // token request.
    EXPECT_TRUE(Fake().Requests().isEmpty());
}

// Starts with nothing learned, so every step has to send its request. The run is asserted rather
// than expected because the later checks index into its requests and results.
TEST_F(DingtalkStoreTest, FirstPreparationLearnsEveryValueAndKeepsItInConfig) {
    UseUserSettings();
    ASSERT_TRUE(Preparation().DingtalkPrepare().IsSuccess()) << ErrorTexts().toStdString();

    // Six requests in a fixed order, each step using what an earlier one learned. The listing
    // comes before its create call because a space or folder is made only when the listing lacks
    // it.
    const QStringList dingtalkRoutes = Routes(Fake().Requests());
    EXPECT_EQ(dingtalkRoutes.join(u' '),
              QStringLiteral("dingtalk_token dingtalk_user dingtalk_spaces dingtalk_space_create dingtalk_root_list "
                             "dingtalk_folder"));
    const QJsonArray spaces = Ding().Spaces();
    // Must hold before at(0) is read below; it also shows that the preparation made exactly one
    // space.
    ASSERT_EQ(spaces.size(), 1);
    EXPECT_EQ(Settings().dingtalk.D_spaceid, spaces.at(0).toObject().value(u"spaceId").toString());
    EXPECT_EQ(Settings().dingtalk.D_useruid, DingtalkFake::UnionId());
    EXPECT_EQ(Settings().dingtalk.D_access_token, Ding().IssueToken());
    EXPECT_EQ(Settings().dingtalk.D_expires_in, 7200);
    EXPECT_EQ(Settings().dingtalk.D_date_token, DateText::DateTime(now_));
    EXPECT_FALSE(Settings().dingtalk.D_folderid.isEmpty());
    EXPECT_FALSE(Settings().dingtalk.D_folderuid.isEmpty());

    // Every learned key reached config.ini; the token only in its protected form.
    ServiceSettings reread;
    // Reads the file into a fresh object, so the comparison tests what was stored and not the
    // settings still in memory. That the reread token equals the one in memory shows that its
    // protected form can be turned back.
    LoadServiceSettings(ProgramFolder(), reread, LogWriter(ProgramFolder()));
    for (const auto field :
         {&DingtalkSettings::D_access_token, &DingtalkSettings::D_date_token, &DingtalkSettings::D_useruid,
          &DingtalkSettings::D_spaceid, &DingtalkSettings::D_folderid, &DingtalkSettings::D_folderuid})
        EXPECT_EQ(reread.dingtalk.*field, Settings().dingtalk.*field);
    EXPECT_EQ(reread.dingtalk.D_expires_in, 7200);
    EXPECT_FALSE(ConfigFileText().contains(Settings().dingtalk.D_access_token));
    EXPECT_TRUE(errors_.isEmpty()) << ErrorTexts().toStdString();

    // The request bodies, members in order.
    const QJsonArray requests = Fake().Requests();
    EXPECT_EQ(requests.at(0).toObject().value(u"text").toString(),
              QStringLiteral("{\"appKey\":\"%1\",\"appSecret\":\"%2\"}")
                  .arg(DingtalkFake::AppKey(), DingtalkFake::AppSecret()));
    // Index 5 is the folder request, last of the six routes listed above; a step added before it
    // would shift this index. The body asks the service to hand back an entry that already has
    // this name instead of making a second one.
    EXPECT_EQ(requests.at(5).toObject().value(u"text").toString(),
              QStringLiteral("{\"name\":\"pictures\",\"option\":{\"conflictStrategy\":\"RETURN_DENTRY_IF_EXISTS\"}}"));
}

// One row per token age. The rows fix the limit from both sides: a token is renewed once its age
// exceeds its life less a margin, the margin being 600 seconds or a quarter of the life if that is
// shorter.
struct TokenAgeCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters and digits, as GoogleTest requires.
    const char* name;
    QString dateToken;  // "AGE:n" = obtained n seconds before now
    int expiresIn;      // as the token answer gave it; 0: none known (7200)
    bool renewed;
    bool recorded;  // error record F_10002
};

// Joins the store fixture with a row of the table; GoogleTest builds a new object for each row, so
// no settings or requests carry over between rows.
class DingtalkTokenAgeTest : public DingtalkStoreTest, public ::testing::WithParamInterface<TokenAgeCase> {};

// Gives a prepared state a token of the row's age and checks the renewal by the request count and
// by the stored date.
TEST_P(DingtalkTokenAgeTest, TokenIsRenewedTenMinutesBeforeItsLifeEnds) {
    // Drops the milliseconds so that the 999 added below stay within the same second. Starting
    // from .500, they would reach the next second and turn an age of 6600 into 6601, which is on
    // the other side of the limit.
    now_ = QDateTime(now_.date(), QTime(now_.time().hour(), now_.time().minute(), now_.time().second()));
    UsePrepared();
    QString date = GetParam().dateToken;
    // mid(4) cuts off "AGE:", leaving the seconds: "AGE:6601" gives a date 6601 seconds before
    // now_. Other texts go into the settings as they stand, which is how the empty and unreadable
    // dates are tested.
    if (date.startsWith(QStringLiteral("AGE:"))) date = DateText::DateTime(now_.addSecs(-date.mid(4).toInt()));
    Settings().dingtalk.D_date_token = date;
    Settings().dingtalk.D_expires_in = GetParam().expiresIn;
    now_ = now_.addMSecs(999);  // a part of a second never counts

    EXPECT_TRUE(Preparation().DingtalkPrepare().IsSuccess());

    EXPECT_EQ(Count(QStringLiteral("dingtalk_token")), GetParam().renewed ? 1 : 0);
    // Both sides must agree: a renewal stamps the current time, and without one the old text
    // stays. The rows that are not renewed hold a date at least 300 seconds old or an unreadable
    // text, so neither can equal the current time by chance.
    EXPECT_EQ(Settings().dingtalk.D_date_token == DateText::DateTime(now_), GetParam().renewed);
    EXPECT_EQ(ErrorCodes().contains(LocationCode::kTokenRequest), GetParam().recorded) << ErrorTexts().toStdString();
    // The folder is looked for on every preparation.
    EXPECT_EQ(Count(QStringLiteral("dingtalk_root_list")), 1);
}

// With a life of 7200 the margin is 600, so 6600 is still good and 6601 is not; a life of 0 counts
// as 7200 and gives the same result. With a life of 400 the margin is a quarter, 100, so 300 is
// good and 301 is not. A missing date leads to a renewal, whereas a date that cannot be read, or a
// day such as 30 February, keeps the token and leaves an error record.
INSTANTIATE_TEST_SUITE_P(
    Ages, DingtalkTokenAgeTest,
    ::testing::Values(TokenAgeCase{"Age6600", QStringLiteral("AGE:6600"), 7200, false, false},
                      TokenAgeCase{"Age6601", QStringLiteral("AGE:6601"), 7200, true, false},
                      TokenAgeCase{"Age6601LifeUnknown", QStringLiteral("AGE:6601"), 0, true, false},
                      TokenAgeCase{"ShortLifeQuarterMargin", QStringLiteral("AGE:301"), 400, true, false},
                      TokenAgeCase{"ShortLifeYoung", QStringLiteral("AGE:300"), 400, false, false},
                      TokenAgeCase{"NoDate", QString(), 7200, true, false},
                      TokenAgeCase{"Unreadable", QStringLiteral("yesterday noon"), 7200, false, true},
                      TokenAgeCase{"ImpossibleDate", QStringLiteral("2024-02-30 10:00:00"), 7200, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// One way for the token request to fail, with the message and outcome kind it must give. kind and
// params describe the fault for the fake; params is JSON text that Params parses.
struct TokenFailureCase {
    const char* name;
    const char* kind;
    const char* params;
    // Compared as a prefix, because what follows, such as the service's own answer or a socket
    // error, may vary.
    const char* messageStart;
    const char* messagePart;  // also in the message
    OutcomeKind outcome;      // what the failure says about the row: only a lost line is not the token's
};

class DingtalkTokenFailureTest : public DingtalkStoreTest, public ::testing::WithParamInterface<TokenFailureCase> {};

// Without a token no later step can run, so the outcome is a failure here, unlike a failure of the
// user, space-create or folder steps.
TEST_P(DingtalkTokenFailureTest, FailedTokenRequestEndsThePreparation) {
    UseUserSettings();
    Fail(QStringLiteral("dingtalk_token"), QString::fromUtf8(GetParam().kind), Params(GetParam().params));

    const DingtalkOutcome outcome = Preparation().DingtalkPrepare();

    EXPECT_EQ(outcome.kind, GetParam().outcome);
    EXPECT_TRUE(outcome.detail.startsWith(QString::fromUtf8(GetParam().messageStart))) << outcome.detail.toStdString();
    EXPECT_TRUE(outcome.detail.contains(QString::fromUtf8(GetParam().messagePart))) << outcome.detail.toStdString();
    EXPECT_TRUE(Settings().dingtalk.D_access_token.isEmpty());
    // The user request comes next after the token, so a count of zero shows that the preparation
    // stopped at once.
    EXPECT_EQ(Count(QStringLiteral("dingtalk_user")), 0);
    // The secret is part of the request body, so a message built from request data could leak it
    // to the user.
    EXPECT_FALSE(outcome.detail.contains(DingtalkFake::AppSecret()));
}

// Three rows are answers that arrived but gave no usable token, and count as Authorization. In the
// last row no answer arrived, which says nothing about the credentials, so it is Network.
INSTANTIATE_TEST_SUITE_P(
    Answers, DingtalkTokenFailureTest,
    ::testing::Values(
        TokenFailureCase{"ErrorAnswer", "api_error",
                         R"({"code":"invalidClientIdOrSecret","message":"无效的clientId或者clientSecret"})",
                         "获取Token失败！详细信息：{", "invalidClientIdOrSecret", OutcomeKind::Authorization},
        TokenFailureCase{"EmptyToken", "empty_token", "{}", "获取Token失败！Token为空！", "",
                         OutcomeKind::Authorization},
        TokenFailureCase{"NotJson", "html", R"({"status":502})", "获取Token失败！详细信息：<html>", "400 Bad Request",
                         OutcomeKind::Authorization},
        TokenFailureCase{"ConnectionDropped", "drop", "{}", "获取Token失败！详细信息：Error sending data: (", "",
                         OutcomeKind::Network}),
    [](const auto& info) { return std::string(info.param.name); });

// Repeats the dropped connection of the table above to check the log as well: the list must hold
// exactly one record, with the code of the HTTP layer.
TEST_F(DingtalkStoreTest, LostConnectionInTheTokenRequestIsANetworkFailure) {
    UseUserSettings();
    Fail(QStringLiteral("dingtalk_token"), QStringLiteral("drop"));
    const DingtalkOutcome outcome = Preparation().DingtalkPrepare();
    EXPECT_EQ(outcome.kind, OutcomeKind::Network);
    EXPECT_TRUE(outcome.detail.startsWith(QStringLiteral("获取Token失败！详细信息：Error sending data: (")))
        << outcome.detail.toStdString();
    EXPECT_EQ(ErrorCodes(), QStringList{LocationCode::kHttpGet});
}

// An unknown user is not a failure of the preparation: it reports success with D_useruid left
// empty. Callers therefore can't take success as proof that space and folder are known.
TEST_F(DingtalkStoreTest, RejectedUserStopsBeforeSpaceAndFolder) {
    UseUserSettings();
    Settings().dingtalk.D_userid = QStringLiteral("nobody");

    EXPECT_TRUE(Preparation().DingtalkPrepare().IsSuccess());

    EXPECT_TRUE(Settings().dingtalk.D_useruid.isEmpty());
    // Counts can't be negative, so a sum of zero means that none of the three routes was called.
    EXPECT_EQ(Count(QStringLiteral("dingtalk_spaces")) + Count(QStringLiteral("dingtalk_root_list")) +
                  Count(QStringLiteral("dingtalk_folder")),
              0);
}

// With no user ID there is nothing to look up, so the run ends after the token and still reports
// success.
TEST_F(DingtalkStoreTest, EmptyUserIdSendsOnlyTheTokenRequest) {
    UseUserSettings();
    Settings().dingtalk.D_userid.clear();
    EXPECT_TRUE(Preparation().DingtalkPrepare().IsSuccess());
    EXPECT_EQ(Routes(Fake().Requests()), QStringList{QStringLiteral("dingtalk_token")});
}

// Space names are compared with regard to case: "backup" is no match for "Backup", so a new space
// is made beside it.
TEST_F(DingtalkStoreTest, SpaceOfOtherLetterCaseOnEveryPageGetsANamesake) {
    UseUserSettings();
    Settings().dingtalk.D_spacename = QStringLiteral("Backup");
    Ding().AddSpace(QStringLiteral("backup"));
    // Together with "backup" this gives 61 spaces, more than one page of 50, so the listing has to
    // follow its next-page token to be complete.
    for (int i = 0; i < 60; ++i) Ding().AddSpace(QStringLiteral("other%1").arg(i));

    EXPECT_TRUE(Preparation().DingtalkPrepare().IsSuccess());

    // Both pages were read before the space was made.
    EXPECT_EQ(Count(QStringLiteral("dingtalk_spaces")), 2);
    EXPECT_EQ(Count(QStringLiteral("dingtalk_space_create")), 1);
    // 61 spaces from before plus the new one. The new space stands last, and the check below ties
    // its ID to the one the settings learned.
    EXPECT_EQ(Ding().Spaces().size(), 62);
    EXPECT_EQ(Ding().Spaces().last().toObject().value(u"spaceId").toString(), Settings().dingtalk.D_spaceid);
}

// The space and the folder are found wherever they stand in their listings: the 51st of
// the drive's spaces, the 51st entry of the space's root, each on the second page.
TEST_F(DingtalkStoreTest, SpaceAndFolderOnASecondPageAreFoundAndNotMade) {
    UseUserSettings();
    for (int i = 0; i < 50; ++i) Ding().AddSpace(QStringLiteral("other%1").arg(i));
    const QString space = Ding().AddSpace(Settings().dingtalk.D_spacename);
    for (int i = 0; i < 50; ++i) Ding().AddFolder(space, QStringLiteral("folder%1").arg(i));
    // A file bearing the wanted name, so the match has to look at the entry's type too. Taking it
    // would store a file's ID as the folder.
    const QList<std::pair<QString, QByteArray>> files{{Settings().dingtalk.D_folder, "a file, not the folder"}};
    Ding().SeedFiles(space, QStringLiteral("0"), files);  // a file of the folder's name is no match
    // The folder is known by two values, an ID and a UID; both are kept here because the
    // preparation has to learn both from the listing.
    const auto [folderId, folderUid] = Ding().AddFolder(space, Settings().dingtalk.D_folder);

    ASSERT_TRUE(Preparation().DingtalkPrepare().IsSuccess()) << ErrorTexts().toStdString();

    EXPECT_EQ(Settings().dingtalk.D_spaceid, space);
    EXPECT_EQ(Settings().dingtalk.D_folderid, folderId);
    EXPECT_EQ(Settings().dingtalk.D_folderuid, folderUid);
    EXPECT_EQ(Count(QStringLiteral("dingtalk_spaces")), 2);
    EXPECT_EQ(Count(QStringLiteral("dingtalk_root_list")), 2);
    EXPECT_EQ(Count(QStringLiteral("dingtalk_space_create")) + Count(QStringLiteral("dingtalk_folder")), 0);
    EXPECT_EQ(Ding().Spaces().size(), 51);
    EXPECT_TRUE(errors_.isEmpty()) << ErrorTexts().toStdString();
}

// A restore makes neither space nor folder: one that a complete listing lacks is the wrong
// or a vanished one, so the preparation ends uncounted (FolderAway) and nothing is learned;
// once the space and folder are there, the restore finds them.
TEST_F(DingtalkStoreTest, ARestoreMakesNoSpaceNorFolder) {
    UseUserSettings();
    // The second argument turns off the making of spaces and folders. The same object serves all
    // three calls below, so an early end must not spoil a later attempt on it.
    DingtalkPreparation restore(Session(), false);
    const DingtalkOutcome noSpace = restore.DingtalkPrepare();
    EXPECT_EQ(noSpace.kind, OutcomeKind::FolderAway);
    EXPECT_EQ(noSpace.detail,
              QStringLiteral("钉盘上没有空间“%1”（恢复时不新建）！").arg(Settings().dingtalk.D_spacename));
    // With the space now present, the next call gets past the first check and ends at the missing
    // folder instead, which the different message shows.
    const QString space = Ding().AddSpace(Settings().dingtalk.D_spacename);
    const DingtalkOutcome noFolder = restore.DingtalkPrepare();
    EXPECT_EQ(noFolder.kind, OutcomeKind::FolderAway);
    EXPECT_EQ(noFolder.detail,
              QStringLiteral("钉盘上没有文件夹“%1”（恢复时不新建）！").arg(Settings().dingtalk.D_folder));
    EXPECT_EQ(Count(QStringLiteral("dingtalk_space_create")) + Count(QStringLiteral("dingtalk_folder")), 0);
    EXPECT_EQ(Ding().Spaces().size(), 1);
    EXPECT_EQ(Settings().dingtalk.D_folderid, QString());

    const auto [folderId, folderUid] = Ding().AddFolder(space, Settings().dingtalk.D_folder);
    ASSERT_TRUE(restore.DingtalkPrepare().IsSuccess()) << ErrorTexts().toStdString();
    EXPECT_EQ(Settings().dingtalk.D_spaceid, space);
    EXPECT_EQ(Settings().dingtalk.D_folderid, folderId);
    EXPECT_EQ(Settings().dingtalk.D_folderuid, folderUid);
}

// Preparing again must change nothing: the same folder, the file in it untouched, and no key
// written.
TEST_F(DingtalkStoreTest, ExistingFolderIsReturnedWithItsFilesAndNothingIsRewritten) {
    UsePrepared();
    const QString folderId = Settings().dingtalk.D_folderid;
    const QString folderUid = Settings().dingtalk.D_folderuid;
    Ding().Seed(Settings().dingtalk.D_spaceid, folderId, QStringLiteral("a.jpg"), "picture");
    // Puts the folder's two values into config.ini directly, so that file and memory agree before
    // the runs start.
    WriteServiceKeys(ProgramFolder(), Settings(), {u"D_folderid", u"D_folderuid"});

    // Repeated so that a create request or a write to config.ini on a later run would show as well
    // as one on the first.
    for (int run = 0; run < 3; ++run) EXPECT_TRUE(Preparation().DingtalkPrepare().IsSuccess());

    // The folder is looked for on every run and found as it was, with its files.
    EXPECT_EQ(Count(QStringLiteral("dingtalk_root_list")), 3);
    EXPECT_EQ(Count(QStringLiteral("dingtalk_folder")), 0);
    EXPECT_EQ(Settings().dingtalk.D_folderid, folderId);
    EXPECT_EQ(Settings().dingtalk.D_folderuid, folderUid);
    EXPECT_EQ(Ding().FileIn(folderId, QStringLiteral("a.jpg")), QByteArray("picture"));
    // Nothing learned changed, so config.ini was not written once.
    EXPECT_EQ(writtenKeys_, QStringList());
}

// One step that meets a token the service has stopped taking, and whether the renewal it sets off
// succeeds.
struct TokenRefusalCase {
    const char* name;
    const char* missing;     // the learned value the run has to ask for, under the refused token
    const char* tokenFault;  // the renewal's own failure; empty: it works
    bool prepared;           // the preparation ends well
};

class DingtalkTokenRefusalTest : public DingtalkStoreTest, public ::testing::WithParamInterface<TokenRefusalCase> {};

// The token's date still looks good, so the age check passes and only the refusal by a later
// request can lead to the renewal.
TEST_P(DingtalkTokenRefusalTest, TokenRefusedBeforeItsTimeIsRenewedOnce) {
    UsePrepared();
    const QString missing = QString::fromUtf8(GetParam().missing);
    // Blanking one learned value makes the run ask the service for it, which is where it meets the
    // refused token. The other learned values stay, so the rows reach the refusal at different
    // steps.
    if (missing == u"D_useruid") Settings().dingtalk.D_useruid.clear();
    if (missing == u"D_spaceid") Settings().dingtalk.D_spaceid.clear();
    const QString refused = Settings().dingtalk.D_access_token;
    Ding().ExpireTokens();  // young by its date, but the service no longer takes it
    // Tests the first character: an empty text has none, so no fault is set and the renewal goes
    // through.
    if (*GetParam().tokenFault) Fail(QStringLiteral("dingtalk_token"), QString::fromUtf8(GetParam().tokenFault));

    const DingtalkOutcome outcome = Preparation().DingtalkPrepare();

    EXPECT_EQ(outcome.IsSuccess(), GetParam().prepared) << outcome.detail.toStdString();
    // Exactly one token request in every row, also where the renewal fails: a refusal must not
    // start a loop of renewals.
    EXPECT_EQ(Count(QStringLiteral("dingtalk_token")), 1);
    if (GetParam().prepared) {
        EXPECT_NE(Settings().dingtalk.D_access_token, refused);
        // The step that was refused has to be repeated with the new token; otherwise the value
        // cleared above would still be empty.
        EXPECT_FALSE(
            (missing == u"D_useruid" ? Settings().dingtalk.D_useruid : Settings().dingtalk.D_spaceid).isEmpty());
        EXPECT_TRUE(writtenKeys_.contains(QStringLiteral("D_access_token")));
    } else {
        // A failed renewal ends the run with the same message and kind as a failed first token
        // request.
        EXPECT_TRUE(outcome.detail.startsWith(QStringLiteral("获取Token失败！"))) << outcome.detail.toStdString();
        EXPECT_EQ(outcome.kind, OutcomeKind::Authorization);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, DingtalkTokenRefusalTest,
                         ::testing::Values(TokenRefusalCase{"LegacyUserApi", "D_useruid", "", true},
                                           TokenRefusalCase{"SpaceListing", "D_spaceid", "", true},
                                           TokenRefusalCase{"RenewalFails", "D_spaceid", "empty_token", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two runs share one set of settings: the first learns the space from the listing, the second
// relies on the stored ID. Unlike the space, the folder is looked up in both.
TEST_F(DingtalkStoreTest, FoundSpaceIsTakenAndKnownSpaceIsNotListedAgain) {
    UseUserSettings();
    Ding().AddSpace(QStringLiteral("其它"));
    const QString wanted = Ding().AddSpace(Settings().dingtalk.D_spacename);

    EXPECT_TRUE(Preparation().DingtalkPrepare().IsSuccess());
    EXPECT_EQ(Settings().dingtalk.D_spaceid, wanted);
    const QString folderId = Settings().dingtalk.D_folderid;
    EXPECT_TRUE(Preparation().DingtalkPrepare().IsSuccess());

    // One listing for two runs, made by the first; the root listing below counts two.
    EXPECT_EQ(Count(QStringLiteral("dingtalk_spaces")), 1);
    EXPECT_EQ(Count(QStringLiteral("dingtalk_space_create")), 0);
    EXPECT_EQ(Count(QStringLiteral("dingtalk_root_list")), 2);
    EXPECT_EQ(Count(QStringLiteral("dingtalk_folder")), 1);  // made by the first, found by the second
    EXPECT_EQ(Settings().dingtalk.D_folderid, folderId);
}

// One failed step after the token that does not end the preparation. unlearned is a pointer to
// member, so a row can name the setting that has to stay empty.
struct StepFailureCase {
    const char* name;
    const char* route;
    const char* kind;
    const char* params;
    const char* code;                      // error record expected; empty: none
    QString DingtalkSettings::*unlearned;  // null: the step after it makes up for it
};

class DingtalkStepFailureTest : public DingtalkStoreTest, public ::testing::WithParamInterface<StepFailureCase> {};

// Success here means only that the run was not broken off. The value of the failed step stays
// empty and can be asked for again by a later run.
TEST_P(DingtalkStepFailureTest, FailedStepLeavesItsValueUnlearnedAndThePreparationGoesOn) {
    UseUserSettings();
    Fail(QString::fromUtf8(GetParam().route), QString::fromUtf8(GetParam().kind), Params(GetParam().params));

    EXPECT_TRUE(Preparation().DingtalkPrepare().IsSuccess());

    if (GetParam().unlearned) {
        EXPECT_TRUE((Settings().dingtalk.*GetParam().unlearned).isEmpty());
    }
    const QString code = QString::fromUtf8(GetParam().code);
    // Compares the whole list, so an unexpected second record fails the test too.
    EXPECT_EQ(ErrorCodes(), code.isEmpty() ? QStringList() : QStringList{code}) << ErrorTexts().toStdString();
    // The address of the user request carries the token; no record may.
    EXPECT_FALSE(ErrorTexts().contains(Settings().dingtalk.D_access_token));
}

// An answer that arrives but is unusable leaves no error record, while a dropped connection leaves
// one with the code of its own step. An error inside a status 200 answer, and a dentry that is not
// an object, count as failures, so the body has to be examined and not just the status.
INSTANTIATE_TEST_SUITE_P(
    Steps, DingtalkStepFailureTest,
    ::testing::Values(
        StepFailureCase{"UserNotJson", "dingtalk_user", "html", "{}", "", &DingtalkSettings::D_useruid},
        StepFailureCase{"UserErrcode", "dingtalk_user", "oapi_error", R"({"errcode":88})", "",
                        &DingtalkSettings::D_useruid},
        StepFailureCase{"UserDropped", "dingtalk_user", "drop", R"({"times":2})", "F_10012",
                        &DingtalkSettings::D_useruid},
        StepFailureCase{"SpaceCreateRefused", "dingtalk_space_create", "api_error", R"({"code":"addSpace.forbiden"})",
                        "", &DingtalkSettings::D_spaceid},
        StepFailureCase{"SpaceCreateDropped", "dingtalk_space_create", "drop", R"({"times":2})", "F_10014",
                        &DingtalkSettings::D_spaceid},
        StepFailureCase{"FolderDentryNotAnObject", "dingtalk_folder", "status",
                        R"({"status":200,"body":"{\"dentry\":\"oops\"}","content_type":"application/json"})", "",
                        &DingtalkSettings::D_folderuid},
        StepFailureCase{"FolderErrorWith200", "dingtalk_folder", "error_200", "{}", "", &DingtalkSettings::D_folderuid},
        StepFailureCase{"FolderDropped", "dingtalk_folder", "drop", R"({"times":2})", "F_10015",
                        &DingtalkSettings::D_folderuid}),
    [](const auto& info) { return std::string(info.param.name); });

// One fault on one of the two listings. folder picks the route, and secondPage fills the first
// page with 50 other entries so that the wanted one comes after them.
struct ListingFailureCase {
    const char* name;
    bool folder;       // the space's root listing rather than the drive's spaces
    bool secondPage;   // the wanted entry stands on the second page
    const char* kind;  // the fault on the listing's route
    const char* params;
};

class DingtalkPrepareListingTest : public DingtalkStoreTest,
                                   public ::testing::WithParamInterface<ListingFailureCase> {};

// A listing that cannot be read to its end says nothing of what it holds: no space or
// folder is made, nothing is learned, and the preparation fails without counting against
// the row; the next preparation finds the space and folder that were there all along.
TEST_P(DingtalkPrepareListingTest, ListingNotReadToItsEndMakesNothingAndTheNextRunFindsTheOriginal) {
    const ListingFailureCase& c = GetParam();
    UseUserSettings();
    // A reference to the live settings, not a copy: the checks after each run read through it what
    // that run learned.
    const DingtalkSettings& s = Settings().dingtalk;
    if (c.secondPage && !c.folder)
        for (int i = 0; i < 50; ++i) Ding().AddSpace(QStringLiteral("other%1").arg(i));
    const QString space = Ding().AddSpace(s.D_spacename);
    if (c.secondPage && c.folder)
        for (int i = 0; i < 50; ++i) Ding().AddFolder(space, QStringLiteral("folder%1").arg(i));
    const auto [folderId, folderUid] = Ding().AddFolder(space, s.D_folder);
    // A known space is not listed again, so the run goes straight to the root listing, where the
    // fault waits.
    if (c.folder) Settings().dingtalk.D_spaceid = space;
    const QString route = QString::fromLatin1(c.folder ? "dingtalk_root_list" : "dingtalk_spaces");
    Fail(route, QString::fromUtf8(c.kind), Params(c.params));

    const DingtalkOutcome failed = Preparation().DingtalkPrepare();

    EXPECT_EQ(failed.kind, OutcomeKind::Network) << failed.detail.toStdString();
    const QString what = c.folder ? QStringLiteral("查询钉盘存放目录失败！详细信息：")
                                  : QStringLiteral("查询钉盘空间列表失败！详细信息：");
    EXPECT_TRUE(failed.detail.startsWith(what)) << failed.detail.toStdString();
    // The point of the test: making an entry after a partial listing could put a second space or
    // folder beside one that exists but was not seen.
    EXPECT_EQ(Count(QStringLiteral("dingtalk_space_create")) + Count(QStringLiteral("dingtalk_folder")), 0);
    // 50 others plus the wanted space make 51 in the rows with a second page of spaces; in the
    // others the wanted space stands alone.
    EXPECT_EQ(Ding().Spaces().size(), c.secondPage && !c.folder ? 51 : 1);
    EXPECT_TRUE(s.D_folderid.isEmpty() && s.D_folderuid.isEmpty());
    // In the folder rows the space was set beforehand and must survive the failure; in the space
    // rows it must still be empty.
    EXPECT_EQ(s.D_spaceid, c.folder ? space : QString());
    EXPECT_FALSE(writtenKeys_.contains(QStringLiteral("D_spaceid")) ||
                 writtenKeys_.contains(QStringLiteral("D_folderid")));
    // A failed root listing is recorded under the code of the folder step, since it is the first
    // half of finding or making the folder.
    EXPECT_EQ(ErrorCodes(),
              QStringList{c.folder ? LocationCode::kDingtalkFolderCreate : LocationCode::kDingtalkSpaceList});
    EXPECT_FALSE(ErrorTexts().contains(s.D_access_token));

    // Takes the fault away but keeps settings and service as the failed run left them, so the
    // second run shows that nothing was spoiled.
    Fake().ClearFaults();
    ASSERT_TRUE(Preparation().DingtalkPrepare().IsSuccess()) << ErrorTexts().toStdString();
    EXPECT_EQ(s.D_spaceid, space);
    EXPECT_EQ(s.D_folderid, folderId);
    EXPECT_EQ(s.D_folderuid, folderUid);
    EXPECT_EQ(Count(QStringLiteral("dingtalk_space_create")) + Count(QStringLiteral("dingtalk_folder")), 0);
}

// Each listing is tried with throttling, an answer that is not JSON and a lost line. The rows with
// a second page fail after a good first page, or never reach an end; what was read by then must
// not be taken for the whole listing.
INSTANTIATE_TEST_SUITE_P(
    Listings, DingtalkPrepareListingTest,
    ::testing::Values(ListingFailureCase{"SpacesThrottled", false, false, "throttled", "{}"},
                      ListingFailureCase{"SpacesNotJson", false, false, "html", R"({"status":502})"},
                      ListingFailureCase{"SpacesLineLost", false, false, "drop", R"({"times":2})"},
                      ListingFailureCase{"SpacesErrorWith200", false, false, "error_200", "{}"},
                      ListingFailureCase{
                          "SpacesNoArray", false, false, "status",
                          R"({"status":200,"body":"{\"nextToken\":\"\"}","content_type":"application/json"})"},
                      ListingFailureCase{"SpacesSecondPageThrottled", false, true, "throttled", R"({"skip":1})"},
                      ListingFailureCase{"RootThrottled", true, false, "throttled", "{}"},
                      ListingFailureCase{"RootNotJson", true, false, "html", "{}"},
                      ListingFailureCase{"RootLineLost", true, false, "drop", R"({"times":2})"},
                      ListingFailureCase{"RootSecondPageFails", true, true, "api_error",
                                         R"({"skip":1,"status":500,"code":"unknownError"})"},
                      ListingFailureCase{"RootWithoutEnd", true, true, "endless", "{}"}),
    [](const auto& info) { return std::string(info.param.name); });

// The folder is looked for on every run; once it is known, a listing that fails leaves it
// as it is and the run goes on with it.
TEST_F(DingtalkStoreTest, KnownFolderIsKeptWhenItsListingFails) {
    UsePrepared();
    const QString folderId = Settings().dingtalk.D_folderid;
    Fail(QStringLiteral("dingtalk_root_list"), QStringLiteral("throttled"));

    EXPECT_TRUE(Preparation().DingtalkPrepare().IsSuccess());

    EXPECT_EQ(Settings().dingtalk.D_folderid, folderId);
    EXPECT_EQ(Count(QStringLiteral("dingtalk_folder")), 0);
    EXPECT_EQ(ErrorCodes(), QStringList{LocationCode::kDingtalkFolderCreate});
    EXPECT_TRUE(ErrorTexts().contains(QStringLiteral("QpsLimitForApi"))) << ErrorTexts().toStdString();
}

// A stop is the user's wish and not an error, so it gets its own outcome kind and leaves no error
// record. The flag is set before the run starts, so the preparation has to look at it itself.
TEST_F(DingtalkStoreTest, StopDuringThePreparationIsTypedAndNeverLogged) {
    UseUserSettings();
    stop_ = true;
    EXPECT_EQ(Preparation().DingtalkPrepare().kind, OutcomeKind::Stopped);
    EXPECT_TRUE(errors_.isEmpty()) << ErrorTexts().toStdString();
}
