// The DingTalk store driver (RunDingtalkStore) through one store run against the HTTPS fake:
// the texts the user sees, missing entries, the stop and the probe file.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <thread>

#include "stores/dingtalk/DingtalkRestore.h"
#include "stores/dingtalk/DingtalkStore.h"
#include "support/ByteFiles.h"
#include "support/DingtalkStoreFixture.h"
#include "support/FakeClock.h"
#include "support/QtPrinters.h"
#include "support/RecordingSink.h"
#include "transfer/Clock.h"
#include "transfer/StoreRun.h"

class DingtalkDriverTest : public DingtalkStoreTest {
protected:
    StoreRun& NewRun(bool backup, QStringList files, StoreMode mode = StoreMode::Transfer, Clock* clock = nullptr) {
        run_ = std::make_unique<StoreRun>(settings_, setup_, sink_, clock ? *clock : clock_);
        run_->mode = mode;
        run_->backup = backup;
        run_->fileList = std::move(files);
        run_->bakPath = ProgramFolder() + QStringLiteral("/bak/");
        run_->restorePath = RestoreFolder();
        run_->programFolder = ProgramFolder();
        run_->customerName = QStringLiteral("客户");
        run_->stopAsked = [this] { return stop_.load(); };
        run_->writeErrorLog = [this](const QString& code, const QString& message) { errors_.append({code, message}); };
        return *run_;
    }

    DingtalkStore store_{setup_};
    RecordingSink sink_;
    SystemClock clock_;
    // Declared after sink_ and clock_, which go into its constructor, so it is destroyed before
    // them.
    std::unique_ptr<StoreRun> run_;
};

TEST_F(DingtalkDriverTest, BackupNumbersEachFailedEntryAndRestoreCountsMissingOnes) {
    UseUserSettings();
    BakFile(QStringLiteral("a.jpg"), PatternBytes(1048577));
    // l_a.jpg is never written to the backup folder. As the second entry it fails as 序号2: numbers
    // start at 1 and count the good entries too.
    StoreRun& backup = NewRun(true, {QStringLiteral("a.jpg"), QStringLiteral("l_a.jpg")});
    store_.RunDingtalkStore(backup);
    EXPECT_EQ(backup.result.Messages(), QStringLiteral("序号2：上传图文失败！原始图文不存在！"));
    EXPECT_TRUE(backup.result.elapsedText.startsWith(QStringLiteral("耗时：")));

    QDir().mkpath(RestoreFolder());
    StoreRun& restore = NewRun(false, {QStringLiteral("a.jpg"), QStringLiteral("l_a.jpg")});
    store_.RunDingtalkStore(restore);
    // The same absent picture is a message on backup but only a count on restore.
    EXPECT_EQ(restore.result.Messages(), QString()) << ErrorTexts().toStdString();
    EXPECT_EQ(restore.result.Missing(), 1);
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a.jpg")), PatternBytes(1048577));
}

// The folder listing kept from row to row ages on the run's steady clock: a machine clock set
// back an hour neither keeps it fresh past ten minutes, nor does one set a day ahead make it old.
TEST_F(DingtalkDriverTest, TheKeptFolderListingAgesOnTheSteadyClockWhateverTheMachineClockDoes) {
    UsePrepared();
    FakeClock clock;
    QDir().mkpath(RestoreFolder());
    Ding().Seed(settings_.dingtalk.D_spaceid, settings_.dingtalk.D_folderid, QStringLiteral("a.jpg"), PatternBytes(5));
    const auto restore = [&](const QString& name) {
        StoreRun& run = NewRun(false, {name}, StoreMode::Transfer, &clock);
        store_.RunDingtalkStore(run);
        EXPECT_EQ(run.result.Messages(), QString()) << ErrorTexts().toStdString();
        return run.result.Missing();
    };
    ASSERT_EQ(restore(QStringLiteral("a.jpg")), 0);
    ASSERT_EQ(Count(QStringLiteral("dingtalk_list")), 1);
    // Backed up by another computer after the listing was read.
    Ding().Seed(settings_.dingtalk.D_spaceid, settings_.dingtalk.D_folderid, QStringLiteral("b.jpg"), PatternBytes(6));

    clock.SetWallTime(clock.WallTime().addDays(1));
    EXPECT_EQ(restore(QStringLiteral("b.jpg")), 1) << "a listing one second old is trusted";
    EXPECT_EQ(Count(QStringLiteral("dingtalk_list")), 1);

    clock.SetWallTime(clock.WallTime().addDays(-1).addSecs(-3600));
    clock.AdvanceMs(DingtalkFolderIndex::kFreshSeconds * 1000);
    EXPECT_EQ(restore(QStringLiteral("b.jpg")), 0) << "ten minutes old on the steady clock";
    EXPECT_EQ(Count(QStringLiteral("dingtalk_list")), 2);
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("b.jpg")), PatternBytes(6));
}

// A restore from a storage folder that holds no file at all (the wrong folder, or one made
// anew in place of the one that held the pictures) judges nothing missing: the picture's
// entry fails uncounted as FolderAway. With another file in the folder it is missing.
TEST_F(DingtalkDriverTest, RestoreFromAnEmptyFolderIsAwayNotMissing) {
    UsePrepared();
    QDir().mkpath(RestoreFolder());
    const QStringList row{QStringLiteral("a.jpg"), QStringLiteral("l_a.jpg")};
    StoreRun& empty = NewRun(false, row);
    store_.RunDingtalkStore(empty);
    ASSERT_EQ(empty.result.entries.size(), 2);
    EXPECT_EQ(empty.result.entries.first().kind, OutcomeKind::FolderAway);
    EXPECT_EQ(empty.result.Messages(),
              QStringLiteral("序号1：钉盘文件夹“%1”中没有任何文件！").arg(settings_.dingtalk.D_folder));
    EXPECT_EQ(empty.result.Missing(), 1);

    Ding().Seed(settings_.dingtalk.D_spaceid, settings_.dingtalk.D_folderid, QStringLiteral("other.jpg"),
                PatternBytes(10));
    DingtalkStore another(setup_);  // the first one trusts its listing for ten minutes
    StoreRun& missing = NewRun(false, row);
    another.RunDingtalkStore(missing);
    EXPECT_EQ(missing.result.Messages(), QString()) << ErrorTexts().toStdString();
    EXPECT_EQ(missing.result.Missing(), 2);
}

TEST_F(DingtalkDriverTest, TokenRefusedInTheMiddleOfARunIsRenewedOnceAndTheEntryTriedAgain) {
    UsePrepared();
    BakFile(QStringLiteral("a.jpg"), PatternBytes(1048577));
    QDir().mkpath(RestoreFolder());
    const QJsonObject refusal{{QStringLiteral("code"), QStringLiteral("InvalidAuthentication")},
                              {QStringLiteral("message"), QStringLiteral("不合法的access_token")}};
    // Refused after the preparation, in the upload's first request and in the download's.
    for (const auto& [backup, route] : {std::pair{true, "dingtalk_init"}, std::pair{false, "dingtalk_download_info"}}) {
        // Clears the request counts, so the 1 and 2 expected below hold for each pass. The backup
        // pass must come first, because the restore pass downloads the file it uploaded.
        Fake().Reset();
        Fail(QString::fromUtf8(route), QStringLiteral("api_error"), refusal);
        StoreRun& run = NewRun(backup, {QStringLiteral("a.jpg")});
        store_.RunDingtalkStore(run);
        EXPECT_EQ(run.result.Messages(), QString()) << route << ErrorTexts().toStdString();
        EXPECT_EQ(Count(QStringLiteral("dingtalk_token")), 1) << route;
        // The refused request and its repeat under the new token; the scripted failure applies
        // once.
        EXPECT_EQ(Count(QString::fromUtf8(route)), 2) << route;
    }
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a.jpg")), PatternBytes(1048577));

    // A renewal that fails ends the entry with the token's message: an authorization failure.
    Fail(QStringLiteral("dingtalk_init"), QStringLiteral("api_error"), refusal);
    Fail(QStringLiteral("dingtalk_token"), QStringLiteral("empty_token"));
    StoreRun& refused = NewRun(true, {QStringLiteral("a.jpg")});
    store_.RunDingtalkStore(refused);
    EXPECT_EQ(refused.result.Messages(), QStringLiteral("序号1：初始化文件分片上传失败！获取Token失败！Token为空！"));
    EXPECT_TRUE(refused.result.HasFailure(OutcomeKind::Authorization));
}

TEST_F(DingtalkDriverTest, StopDuringAPartEndsTheRunAsStopped) {
    UsePrepared();
    BakFile(QStringLiteral("a.jpg"), PatternBytes(3 * 1048576));
    StoreRun& run = NewRun(true, {QStringLiteral("a.jpg")});
    std::atomic<bool>& stop = stop_;
    // The first part waits for its answer while the service is asked to stop.
    Fail(QStringLiteral("oss_part"), QStringLiteral("hang"), QJsonObject{{QStringLiteral("ms"), 3000}});
    // 1.5 s leaves time for the requests that precede the first part and still falls inside the 3
    // s the fake holds its answer.
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        stop = true;
    });
    store_.RunDingtalkStore(run);
    // A std::thread destroyed while still joinable terminates the process, so the join follows the
    // run directly.
    stopper.join();
    EXPECT_EQ(run.result.Messages(), QStringLiteral("序号1：终止传输！详细信息：自定义异常处理"));
    EXPECT_EQ(run.result.entries.value(0).kind, OutcomeKind::Stopped);
    EXPECT_TRUE(errors_.isEmpty()) << ErrorTexts().toStdString();
}

TEST_F(DingtalkDriverTest, ProbeSendsTheTestFileAndPreparationMessagesEndTheRun) {
    UseUserSettings();
    StoreRun& run = NewRun(true, {}, StoreMode::Probe);
    store_.RunDingtalkStore(run);
    EXPECT_EQ(run.result.Messages(), QString()) << ErrorTexts().toStdString();
    EXPECT_TRUE(Ding()
                    .FileIn(Settings().dingtalk.D_folderid, QStringLiteral("澄枫映册助手_备份_钉盘验证文件.txt"))
                    .has_value());

    Settings().dingtalk.D_clientsecret.clear();
    StoreRun& again = NewRun(true, {}, StoreMode::Probe);
    store_.RunDingtalkStore(again);
    EXPECT_EQ(again.result.Messages(), QStringLiteral("Client ID或Client Secret为空，请重新输入！"));
}

// A re-send of a file whose copy on the drive has other bytes keeps that copy beside the new
// one under its dated name; a re-send of the same bytes leaves the copy as it is.
TEST_F(DingtalkDriverTest, ReplacingADifferingCopyKeepsItUnderADatedName) {
    UsePrepared();
    const auto filesNamed = [this](const QRegularExpression& pattern) {
        QStringList names;
        for (const QJsonValue& f : Ding().Files())
            if (pattern.match(f.toObject().value(u"name").toString()).hasMatch())
                names << f.toObject().value(u"name").toString();
        return names;
    };
    const QRegularExpression keptName(QStringLiteral("^a\\.\\d{14}\\.jpg$"));
    BakFile(QStringLiteral("a.jpg"), PatternBytes(5000));
    StoreRun& first = NewRun(true, {QStringLiteral("a.jpg")});
    store_.RunDingtalkStore(first);
    ASSERT_EQ(first.result.Messages(), QString()) << ErrorTexts().toStdString();
    BakFile(QStringLiteral("a.jpg"), PatternBytes(1200));
    StoreRun& resend = NewRun(true, {QStringLiteral("a.jpg")});
    store_.RunDingtalkStore(resend);
    ASSERT_EQ(resend.result.Messages(), QString()) << ErrorTexts().toStdString();

    const QString folder = Settings().dingtalk.D_folderid;
    EXPECT_EQ(Ding().FileIn(folder, QStringLiteral("a.jpg")), PatternBytes(1200));
    const QStringList kept = filesNamed(keptName);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(Ding().FileIn(folder, kept[0]), PatternBytes(5000));

    StoreRun& same = NewRun(true, {QStringLiteral("a.jpg")});
    store_.RunDingtalkStore(same);
    EXPECT_EQ(same.result.Messages(), QString()) << ErrorTexts().toStdString();
    EXPECT_EQ(filesNamed(keptName), kept);
    EXPECT_EQ(Ding().Files().size(), 2);
}
