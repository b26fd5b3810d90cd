// The bandwidth timetable through the real worker over PostgreSQL, the real FTP store and
// the real FTP server: a pause holds a running upload uncounted and lets it go on after,
// no row starts while paused, and a changed setting is taken at the next 60-second tick
// (a bad one keeps the last good timetable and says why).
#include <QDir>

#include "base/BandwidthBudget.h"
#include "config/SettingsFile.h"
#include "logs/LocationCodes.h"
#include "stores/ftp/FtpLanes.h"
#include "support/BudgetLedger.h"
#include "support/ByteFiles.h"
#include "support/CountingStore.h"
#include "support/ErrorLogText.h"
#include "support/FtpServerFixture.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "transfer/StatusTexts.h"

namespace {

const QString kFolder = QStringLiteral("pictures");

class BandwidthServiceTest : public ServiceTest {
protected:
    void TearDown() override {
        clock_.SetSleepHook({});
        ServiceTest::TearDown();  // the service goes first: it still calls its drivers
        counting_.reset();
        ftp_.reset();
    }

    ServiceSettings Settings(const QString& timetable) const {
        ServiceSettings s;
        s.M_flag0 = 1;
        s.Bak_path = BakFolder();
        s.ftp.F_flag = 1;
        s.ftp.F_host = server_.Host();
        s.ftp.F_port = server_.Port();
        s.ftp.F_username = server_.User();
        s.ftp.F_password = server_.Password();
        s.ftp.F_folder = kFolder;
        s.T_bandwidth_limit = timetable;
        return s;
    }

    void StartService(const QString& timetable) {
        WriteSettings(Settings(timetable));
        CreateService({false, false, false});
        Service().SetBandwidthBudget(&budget_);
        ftp_ = std::make_unique<FtpLanes>();
        counting_ = std::make_unique<CountingStore>(*ftp_, clock_);
        Service().SetStoreDriver(StoreKind::Ftp, counting_.get());
        sink_.Clear();
        SwitchOn();
    }

    // The monotonic time at which the wall clock reads hh:mm.
    qint64 MsAt(const QTime& time) const { return wallSetMs_ + qint64(wallSet_.time().msecsTo(time)); }

    void SetWallTime(const QTime& time) {
        wallSet_ = QDateTime(QDate(2027, 1, 6), time);  // a Wednesday
        wallSetMs_ = clock_.MonotonicMs();
        clock_.SetWallTime(wallSet_);
    }

    FtpServerFixture server_;
    BandwidthBudget budget_{TimeOf(clock_)};
    std::unique_ptr<FtpLanes> ftp_;
    std::unique_ptr<CountingStore> counting_;
    QDateTime wallSet_;
    qint64 wallSetMs_ = 0;
};

// At 64 KiB/s the upload is still going at 10:00, when the timetable pauses until 10:02: the
// transfer holds without a byte granted, the row is neither failed nor counted, and the rest
// of the file goes after the pause, whole.
TEST_F(BandwidthServiceTest, APauseHoldsARunningUploadUncountedAndItGoesOnAfter) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    const QByteArray bytes = PatternBytes(3 * 1'048'576 - 11);
    BakFile(QStringLiteral("a.jpg"), bytes);
    ASSERT_TRUE(QDir(server_.Root()).mkpath(kFolder));
    SetWallTime(QTime(9, 59, 40));
    // The clock moves only with the upload's own waits: a worker passing beside rows in flight
    // would move it on while the row runs.
    setup_.parallelRows = 1;
    BudgetLedger ledger(budget_);
    std::mutex seenMutex;
    QString statusInPause;
    clock_.SetSleepHook([&](qint64 now) {
        if (now < MsAt(QTime(10, 1)) || now > MsAt(QTime(10, 1, 1))) return;
        const std::lock_guard lock(seenMutex);
        statusInPause = Service().Bandwidth().StatusText();
    });

    StartService(QStringLiteral("09:00,64 10:00,pause 10:02,off"));
    ASSERT_TRUE(WaitUntil([&] { return !sink_.EntriesOfKind(EntryKind::Success).isEmpty(); }, 60'000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList());
    EXPECT_EQ(counting_->Runs(), 1);
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 1);
    EXPECT_EQ(row.snd_times, 1);
    EXPECT_EQ(ReadFileBytes(server_.PathOf(kFolder + QStringLiteral("/a.jpg"))), bytes);
    {
        const std::lock_guard lock(seenMutex);
        EXPECT_EQ(statusInPause, QStringLiteral("限速：暂停传输，至 10:02"));
    }
    qint64 before = 0;
    qint64 inPause = 0;
    qint64 after = 0;
    // The budget asks the timetable once a second of its clock: a second late at most.
    const qint64 pauseFrom = MsAt(QTime(10, 0)) + BandwidthBudget::kSourceIntervalMs;
    for (const BudgetLedger::Grant& grant : ledger.Grants()) {
        if (grant.atMs < pauseFrom) {
            before += grant.bytes;
        } else if (grant.atMs < MsAt(QTime(10, 2))) {
            inPause += grant.bytes;
        } else {
            after += grant.bytes;
        }
    }
    EXPECT_GT(before, 1'000'000);  // about 20 s at 64 KiB/s
    EXPECT_LT(before, bytes.size());
    EXPECT_EQ(inPause, 0);
    EXPECT_EQ(before + after, bytes.size());
}

// Paused from the start: no row is picked. A bad setting written meanwhile is refused at the
// next tick with an error record and the pause goes on; a good one lets the row go at the
// tick after it is written.
TEST_F(BandwidthServiceTest, NoRowStartsWhilePausedAndAChangedSettingIsTakenAtTheNextTick) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    BakFile(QStringLiteral("a.jpg"), PatternBytes(200'000));
    ASSERT_TRUE(QDir(server_.Root()).mkpath(kFolder));
    SetWallTime(QTime(9, 0));
    // The row's start is timed to the tick on the test's clock, which a worker passing beside a
    // row in flight would move on before the row's thread begins.
    setup_.parallelRows = 1;
    std::atomic<int> step{0};
    QString statusWhilePaused;
    clock_.SetSleepHook([&](qint64 now) {
        if (step == 0 && now >= kStartMs + 30'000) {
            statusWhilePaused = Service().Bandwidth().StatusText();
            WriteSettingText(ProgramFolder(), u"Transfer_Cfg", u"T_bandwidth_limit", QStringLiteral("09:00,fast"));
            step = 1;
        } else if (step == 1 && now >= kStartMs + 90'000) {
            WriteSettingText(ProgramFolder(), u"Transfer_Cfg", u"T_bandwidth_limit", QStringLiteral("09:00,256"));
            step = 2;
        }
    });

    StartService(QStringLiteral("00:00,pause"));
    ASSERT_TRUE(WaitUntil([&] { return !sink_.EntriesOfKind(EntryKind::Success).isEmpty(); }, 60'000));
    SwitchOff();

    EXPECT_EQ(statusWhilePaused, QStringLiteral("限速：暂停传输"));
    const QList<qint64> runs = counting_->RunsAtMs();
    ASSERT_EQ(runs.size(), 1);
    // Read at the ticks of 60 s and 120 s of the worker's clock: the first still found the bad
    // value, the second the good one.
    EXPECT_GE(runs[0], kStartMs + 120'000);
    EXPECT_LT(runs[0], kStartMs + 125'000);
    EXPECT_EQ(ReadPicRow(db, 1).snd_state, 1);
    const QString errors = ReadErrorLogText(ProgramFolder());
    EXPECT_EQ(errors.count(LocationCode::kBandwidthTimetable), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("限速时间表中的“09:00,fast”无效"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("仍按上次的限速时间表“00:00,pause”传输"))) << errors.toStdString();
    EXPECT_EQ(Service().Bandwidth().StatusText(), QStringLiteral("限速 256 KiB/s"));
}

}  // namespace
