// The business database refuses the write-back of one row after its files went up (a
// trigger of the business application), from end to end: the real worker over PostgreSQL,
// the real FTP store and server, the FakeClock for the 60-second ticks. The copies stand and
// are not sent again, the row's failure is shown with the database's reason, the rows behind
// it go on, and the write is tried again at the ticks until it is taken or the row is left to
// the administrator.
#include <QDir>
#include <mutex>

#include "db/PicFileQueue.h"
#include "logs/LocationCodes.h"
#include "service/GiveUpNotices.h"
#include "service/ServiceObserver.h"
#include "service/WriteBacks.h"
#include "stores/ftp/FtpLanes.h"
#include "support/ByteFiles.h"
#include "support/CountingStore.h"
#include "support/ErrorLogText.h"
#include "support/FaultWorkerGate.h"
#include "support/FtpServerFixture.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"

namespace {

const QString kFolder = QStringLiteral("图文备份");
const QString kReason = QStringLiteral("row locked by the business rule");
const QString kWriteBackFailure = QStringLiteral("写回数据库失败");

// What the service tells beyond the window (the notices), as it arrives.
class GivenUpRecorder : public ServiceObserver {
public:
    void RowGivenUp(const GivenUpRow& row) override {
        const std::lock_guard lock(mutex_);
        rows_.append(row);
    }
    void StoreRan(const QString&, bool, const QString&) override {}
    void WorkerPass() override {}
    void FolderAway(const QString&, const QString&, bool) override {}
    void DatabaseAway(const QString&, const QString&, bool) override {}
    QList<GivenUpRow> Rows() const {
        const std::lock_guard lock(mutex_);
        return rows_;
    }

private:
    mutable std::mutex mutex_;
    QList<GivenUpRow> rows_;
};

class FaultWriteBackTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        setup_.ftpPartPauseMs = 0;
    }

    void TearDown() override {
        gate_.Release();
        ServiceTest::TearDown();  // the service goes first: it still calls its drivers
        counting_.reset();
        ftp_.reset();
    }

    // Rows 1..count named p<i>.jpg with their files in the backup folder.
    QString AddRows(int count) {
        QList<PicRow> rows;
        for (int i = 1; i <= count; ++i) {
            const QString name = QStringLiteral("p%1.jpg").arg(i);
            rows.append({.picfileid = i, .filename = name});
            BakFile(name, PatternBytes(20'000 + i, quint32(i)));
        }
        return AddAccountSet(3, QStringLiteral("A"), rows);
    }

    // The business application's trigger: any update of the row fails with kReason.
    void RefuseUpdatesOf(const QString& db, int picfileid) {
        Exec(db, QStringLiteral("create function refuse_row() returns trigger language plpgsql as $$ begin "
                                "if old.picfileid = %1 then raise exception '%2'; end if; return new; end $$")
                     .arg(picfileid)
                     .arg(kReason));
        Exec(db, QStringLiteral("create trigger refuse_row before update on aa_picfile for each row "
                                "execute function refuse_row()"));
    }

    void StartService(const FtpServerFixture& server) {
        ServiceSettings s;
        s.M_flag0 = 1;
        s.Bak_path = BakFolder();
        ApplyFtpLogin(s, server, kFolder);
        WriteSettings(s);
        CreateService({false, false, false});
        ftp_ = std::make_unique<FtpLanes>();
        counting_ = std::make_unique<CountingStore>(*ftp_, clock_);
        Service().SetStoreDriver(StoreKind::Ftp, counting_.get());
        Service().SetObserver(&givenUp_);
        sink_.Clear();
        SwitchOn();
    }

    QStringList WriteBackFailures() const {
        QStringList texts;
        for (const QString& text : TextsOfKind(EntryKind::Failure))
            if (text.contains(kWriteBackFailure)) texts << text;
        return texts;
    }
    QList<ListEntry> SuccessesOf(const QString& fileName) const {
        QList<ListEntry> found;
        for (const ListEntry& entry : sink_.EntriesOfKind(EntryKind::Success))
            if (entry.fileName == fileName) found << entry;
        return found;
    }
    int RecordOutcomeErrors() const {
        return int(ReadErrorLogText(ProgramFolder()).count(LocationCode::kRecordOutcome));
    }

    std::unique_ptr<FtpLanes> ftp_;
    std::unique_ptr<CountingStore> counting_;
    GivenUpRecorder givenUp_;
    FaultWorkerGate gate_{clock_};
};

// Row 2's write is refused: it is uploaded once, shown as failed with the reason (no "成功"),
// rows 1 and 3 are done meanwhile; once the trigger is dropped the next tick writes row 2
// without sending it again, and only then its success is shown.
TEST_F(FaultWriteBackTest, ARefusedWriteIsRetriedAtTheTickWithoutSendingAgainWhileTheRowsBehindGo) {
    const QString db = AddRows(3);
    RefuseUpdatesOf(db, 2);
    FtpServerFixture server;
    gate_.HoldWhen([&] { return sink_.EntriesOfKind(EntryKind::Success).size() == 2; });
    StartService(server);
    ASSERT_TRUE(gate_.WaitHeld()) << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    const qint64 heldAtMs = clock_.MonotonicMs();

    EXPECT_LT(heldAtMs, kStartMs + 60'000) << "rows 1 and 3 went before the first tick";
    EXPECT_EQ(ReadPicRow(db, 1).snd_state, 1);
    EXPECT_EQ(ReadPicRow(db, 3).snd_state, 1);
    EXPECT_EQ(ReadPicRow(db, 2).snd_state, 0);
    EXPECT_EQ(ReadPicRow(db, 2).snd_times, 0);
    EXPECT_EQ(counting_->Runs(), 3);
    const QStringList failures = WriteBackFailures();
    ASSERT_EQ(failures.size(), 1) << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    EXPECT_TRUE(failures.first().startsWith(WriteBacks::RetryText({}))) << failures.first().toStdString();
    EXPECT_TRUE(failures.first().contains(kReason)) << failures.first().toStdString();
    EXPECT_TRUE(SuccessesOf(QStringLiteral("p2.jpg")).isEmpty());
    EXPECT_EQ(RecordOutcomeErrors(), 1);
    EXPECT_TRUE(ReadErrorLogText(ProgramFolder()).contains(kReason));
    EXPECT_EQ(ReadFileBytes(server.PathOf(kFolder + QStringLiteral("/p2.jpg"))), PatternBytes(20'002, 2));

    Exec(db, QStringLiteral("drop trigger refuse_row on aa_picfile"));
    gate_.Release();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 2).snd_state == 1; }, 60'000));
    ASSERT_TRUE(WaitUntil([&] { return SuccessesOf(QStringLiteral("p2.jpg")).size() == 1; }));
    SwitchOff();

    EXPECT_EQ(counting_->Runs(), 3) << "no file was sent again";
    EXPECT_EQ(ReadPicRow(db, 2).snd_times, 1);
    EXPECT_EQ(WriteBackFailures().size(), 1) << "written at the first tick";
    EXPECT_EQ(RecordOutcomeErrors(), 1);
    EXPECT_EQ(Service().Notices().GivenUpCount(), 0);
    EXPECT_TRUE(SuccessesOf(QStringLiteral("p2.jpg")).first().text.startsWith(QStringLiteral("[ftp服务器/")));
}

// The trigger stays: the write is refused at its first try and at three ticks, then the row
// is left, counted and named in the notice; nothing is sent or written for it afterwards.
TEST_F(FaultWriteBackTest, AWriteRefusedAtEveryTryIsLeftAfterTheAttemptLimitAndNamedInTheNotice) {
    const QString db = AddRows(2);
    RefuseUpdatesOf(db, 1);
    FtpServerFixture server;
    StartService(server);
    ASSERT_TRUE(WaitUntil([&] { return !sink_.TrayNotices().isEmpty(); }, 60'000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    const qint64 leftAtMs = clock_.MonotonicMs();
    ASSERT_TRUE(WaitForFakeTime(leftAtMs - kStartMs + 5 * 60'000));
    SwitchOff();

    const QStringList failures = WriteBackFailures();
    ASSERT_EQ(failures.size(), kMaxAttempts) << failures.join(u'\n').toStdString();
    for (int i = 0; i + 1 < kMaxAttempts; ++i) EXPECT_TRUE(failures.at(i).startsWith(WriteBacks::RetryText({})));
    EXPECT_TRUE(failures.last().startsWith(WriteBacks::LeftText({}))) << failures.last().toStdString();
    EXPECT_TRUE(failures.last().contains(kReason));
    EXPECT_GE(leftAtMs, kStartMs + 3 * 60'000) << "one write per tick";
    EXPECT_EQ(RecordOutcomeErrors(), kMaxAttempts);
    EXPECT_EQ(counting_->Runs(), 2) << "row 1 went up once, row 2 once";
    EXPECT_EQ(ReadPicRow(db, 1).snd_state, 0);
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 0);
    EXPECT_EQ(ReadPicRow(db, 2).snd_state, 1);
    EXPECT_EQ(Service().Notices().GivenUpCount(), 1);
    EXPECT_EQ(sink_.GivenUpPanels(), QStringList{GiveUpNotices::PanelText(1)});
    EXPECT_EQ(sink_.TrayNotices(),
              QStringList{GiveUpNotices::NoticeText(0, 0, {QStringLiteral("A/p1.jpg（picfileid=1）")})});
    // The notices hear of it as of any row given up, with the database's reason.
    const QList<GivenUpRow> told = givenUp_.Rows();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().accountSet, QStringLiteral("A"));
    EXPECT_EQ(told.first().fileName, QStringLiteral("p1.jpg"));
    EXPECT_TRUE(told.first().why.contains(kReason)) << told.first().why.toStdString();
}

}  // namespace
