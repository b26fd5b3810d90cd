// Months unattended, in minutes: the real transfer worker backs up a queue of small rows
// spread over several account sets in PostgreSQL to the real FTP server, feeding the real
// transfer list, progress panel and status bar on the offscreen platform. The worker runs on
// the test clock, so its 2 s picks and 60 s retries pass as fast as the rows go; the
// transfers take real time. A fifth of the pictures come with all four variants (50 KB),
// the others alone (25 KB). A share of the rows fails (a file the server cannot take, four
// counted attempts each; a row without local files) and the service is switched off and on
// every few thousand rows, which also cuts the row in flight.
//
// Printed, never asserted: resident memory, heap in use, open file descriptors, threads,
// database connections (Qt's registry and the server's sessions), left-over part and
// temporary files and the transfer list's size at the start, after each quarter of the
// rows and after the final stop, and the growth per row between the first and the last
// quarter.
//
//   YINGCE_SOAK_ROWS (default 100000)       rows in the queue, over all account sets
//   YINGCE_SOAK_ACCOUNT_SETS (default 4)
//   YINGCE_SOAK_RESTART_ROWS (default 2500) rows backed up between two stop/starts
//   YINGCE_SOAK_LIST_MAX (default 5000)     the transfer list's limit ([List] MaxEntries)
//   YINGCE_SOAK_STALL_SECONDS (default 300) gives up when no row finishes for this long
//   YINGCE_SOAK_PARALLEL_ROWS (default 1)   rows in flight at once ([Transfer] ParallelRows),
//                                           each lane of rows with an FTP driver of its own
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "base/ProcessValues.h"
#include "config/SettingsFile.h"
#include "db/DataModule.h"
#include "logs/LogWriter.h"
#include "service/TransferService.h"
#include "soak/SoakFigures.h"
#include "soak/SoakWindow.h"
#include "stores/ftp/FtpStore.h"
#include "support/BenchFigures.h"
#include "support/ByteFiles.h"
#include "support/FakeClock.h"
#include "support/FtpServerFixture.h"
#include "support/PgFixture.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"
#include "ui/main/TransferListModel.h"
#include "ui/main/TransferListView.h"

namespace {

using namespace BenchFigures;

const QString kRemoteFolder = QStringLiteral("图文备份");
constexpr int kPictures = 20;      // distinct pictures the good rows name
constexpr int kFullPictures = 4;   // of them, those with all four variants; the others have one
constexpr int kBadPictures = 3;    // pictures the server cannot take
constexpr int kBadEvery = 50;      // every 50th row names one of them
constexpr int kMissingEvery = 97;  // every 97th row names a picture that is not there
constexpr qint64 kVariantBytes[4]{25'000, 12'500, 7'500, 5'000};  // 50 KB with all variants

enum class RowKind { Good, Bad, Missing };

RowKind KindOfRow(int id) {
    if (id % kBadEvery == 7) return RowKind::Bad;
    if (id % kMissingEvery == 5) return RowKind::Missing;
    return RowKind::Good;
}

// The same rule in SQL, so a queue of 100,000 rows is one statement per account set.
QString InsertRowsSql(int rows) {
    return QStringLiteral(
               "insert into aa_picfile (picfileid,filename,username,snd_state,snd_times,rcv_state,rcv_times) "
               "select g, case when g %% %1 = 7 then 'bad' || (g %% %2) || '.png' "
               "when g %% %3 = 5 then 'gone' || g || '.png' else 'p' || (g %% %4) || '.png' end, "
               "'图' || g, 0, 0, 0, 0 from generate_series(1, %5) g")
        .arg(kBadEvery)
        .arg(kBadPictures)
        .arg(kMissingEvery)
        .arg(kPictures)
        .arg(rows)
        .replace(QStringLiteral("%%"), QStringLiteral("%"));
}

class SoakBench : public PgTest {
protected:
    struct Plan {
        int rows = EnvInt("YINGCE_SOAK_ROWS", 100'000);
        int accountSets = EnvInt("YINGCE_SOAK_ACCOUNT_SETS", 4);
        int restartRows = EnvInt("YINGCE_SOAK_RESTART_ROWS", 2'500);
        int listMax = EnvInt("YINGCE_SOAK_LIST_MAX", 5'000);
        int stallSeconds = EnvInt("YINGCE_SOAK_STALL_SECONDS", 300);
        int parallelRows = EnvInt("YINGCE_SOAK_PARALLEL_ROWS", 1);
    };

    void TearDown() override {
        service_.reset();
        ftp_.reset();
        laneFtp_.clear();
        window_.reset();
        data_.reset();
        PgTest::TearDown();
    }

    // Account sets with their rows, pictures in Bak_path, folders on the server that stand
    // where the bad pictures would go. Returns the number of rows that can succeed.
    qint64 PrepareQueue() {
        QList<AccountSetRow> sets;
        qint64 good = 0;
        for (int a = 0; a < plan_.accountSets; ++a) {
            const int rows = plan_.rows / plan_.accountSets + (a < plan_.rows % plan_.accountSets ? 1 : 0);
            const QString db = CreateAccountSetDb();
            Exec(db, InsertRowsSql(rows));
            accountDbs_.append(db);
            sets.append({.sysinfoid = 10 + a, .accountname = QStringLiteral("账套%1").arg(a + 1), .databasename = db});
            for (int id = 1; id <= rows; ++id) good += KindOfRow(id) == RowKind::Good ? 1 : 0;
        }
        systemDb_ = CreateSystemDb(sets);
        QDir().mkpath(BakFolder());
        for (int p = 0; p < kPictures + kBadPictures; ++p) {
            const QString name =
                p < kPictures ? QStringLiteral("p%1.png").arg(p) : QStringLiteral("bad%1.png").arg(p - kPictures);
            const QStringList prefixes{QString(), QStringLiteral("l_"), QStringLiteral("s_"), QStringLiteral("m_")};
            const int variants = p < kFullPictures || p >= kPictures ? 4 : 1;
            for (int v = 0; v < variants; ++v)
                EXPECT_TRUE(WriteFileBytes(BakFolder() + prefixes[v] + name, PatternBytes(kVariantBytes[v], p + v)));
            if (p >= kPictures) QDir().mkpath(server_->PathOf(kRemoteFolder + u'/' + name));
        }
        return good;
    }

    void CreateService() {
        ServiceSettings s;
        s.M_flag0 = 1;
        s.Bak_path = BakFolder();
        ApplyFtpLogin(s, *server_, kRemoteFolder);
        SaveDialogSettings(dir_.path(), s);
        setup_ = OdbcSetup();
        setup_.ftpPartPauseMs = 0;
        setup_.parallelRows = plan_.parallelRows;
        values_.programFolder = dir_.path();
        values_.InitGlobalNames(QString(), QString(), QString());
        values_.db = {Pg().Server(), systemDb_, Pg().user, Pg().password};
        values_.databaseReady = true;
        log_ = std::make_unique<LogWriter>(dir_.path());
        data_ = std::make_unique<DataModule>(values_, setup_, *log_);
        data_->LoadProfile();
        window_ = std::make_unique<SoakWindow>(plan_.listMax);
        window_->show();
        service_ = std::make_unique<TransferService>(values_, *data_, setup_, *window_, clock_);
        ftp_ = std::make_unique<FtpStore>();
        service_->SetStoreDriver(StoreKind::Ftp, ftp_.get());
        for (int lane = 1; lane < plan_.parallelRows; ++lane) {
            laneFtp_.push_back(std::make_unique<FtpStore>());
            service_->SetStoreDriver(StoreKind::Ftp, laneFtp_.back().get(), lane);
        }
    }

    QString BakFolder() const { return dir_.path() + QStringLiteral("/bak/"); }

    int ServerSessions() {
        QStringList names;
        for (const QString& db : accountDbs_ + QStringList{systemDb_}) names.append(u'\'' + db + u'\'');
        return QueryValue(QStringLiteral("postgres"),
                          QStringLiteral("select count(*) from pg_stat_activity where pid <> pg_backend_pid() and "
                                         "datname in (") +
                              names.join(u',') + u')')
            .toInt();
    }

    SoakSnapshot Snapshot() {
        SoakSnapshot s;
        s.rows = window_ ? window_->EntriesOfKind(EntryKind::Success) : 0;
        s.fakeHours = double(clock_.MonotonicMs() - kStartMs) / 3'600'000.0;
        s.residentKiB = StatusKiB("VmRSS");
        s.heapKiB = SoakFigures::HeapInUseKiB();
        s.descriptorTargets = SoakFigures::DescriptorTargets();
        s.threadNames = SoakFigures::ThreadNames();
        s.qtConnections = static_cast<int>(QSqlDatabase::connectionNames().size());
        s.serverConnections = ServerSessions();
        QStringList partFolders{dir_.path() + QStringLiteral("/F_BlockList"), tmp_.path()};
        for (int lane = 1; lane < plan_.parallelRows; ++lane)
            partFolders.append(dir_.path() + QStringLiteral("/F_BlockList_r%1").arg(lane));
        s.leftoverNames = SoakFigures::FilesBelow(partFolders);
        if (window_) {
            s.listEntries = window_->List()->Model()->rowCount();
            s.newestStatus = window_->NewestStatus();
        }
        s.seconds = wall_.isValid() ? wall_.elapsed() / 1000.0 : 0;
        return s;
    }

    void Print(const SoakSnapshot& s, const QString& label) {
        std::printf("%s\n", qPrintable(s.Line(label)));
        std::fflush(stdout);
    }

    // What the process holds after the final stop that it did not hold before the first start.
    static void PrintLeftovers(const SoakSnapshot& start, const SoakSnapshot& stopped) {
        const auto names = [](const QStringList& items) {
            return items.isEmpty() ? QStringLiteral("-") : items.join(u' ');
        };
        std::printf(
            "after the final stop beside the start: descriptors %+lld (%s), threads %+lld (%s), Qt "
            "connections %+d, server sessions %+d, left-over files %lld (%s)\n",
            stopped.descriptorTargets.size() - start.descriptorTargets.size(),
            qPrintable(names(SoakFigures::Added(start.descriptorTargets, stopped.descriptorTargets))),
            stopped.threadNames.size() - start.threadNames.size(),
            qPrintable(names(SoakFigures::Added(start.threadNames, stopped.threadNames))),
            stopped.qtConnections - start.qtConnections, stopped.serverConnections - start.serverConnections,
            stopped.leftoverNames.size(), qPrintable(names(stopped.leftoverNames)));
    }

    void Switch(bool on) {
        service_->SetRunning(on);
        service_->UpdateService();
    }

    // Off and on again at once: the sequences run in turn; while they run every pause of the
    // clock takes a little real time, so the 15 s stop wait is not over before the worker
    // has even been scheduled.
    void Restart() {
        clock_.SetSleepHook([](qint64) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        hidesBeforeRestart_ = window_->HideWaitCount();
        Switch(false);
        Switch(true);
        ++restarts_;
    }
    bool RestartDone() const { return window_->HideWaitCount() >= hidesBeforeRestart_ + 2; }

    static constexpr qint64 kStartMs = 36'000'000;
    Plan plan_;
    QTemporaryDir dir_;
    QTemporaryDir tmp_{QDir::tempPath() + QStringLiteral("/yingce-soak-XXXXXX")};
    std::unique_ptr<FtpServerFixture> server_ = std::make_unique<FtpServerFixture>();
    QStringList accountDbs_;
    QString systemDb_;
    FakeClock clock_{kStartMs};
    SetupSettings setup_;
    ProcessValues values_;
    std::unique_ptr<LogWriter> log_;
    std::unique_ptr<DataModule> data_;
    std::unique_ptr<SoakWindow> window_;
    std::unique_ptr<TransferService> service_;
    std::unique_ptr<FtpStore> ftp_;
    std::vector<std::unique_ptr<FtpStore>> laneFtp_;  // the further lanes of rows in flight
    QElapsedTimer wall_;
    int hidesBeforeRestart_ = 0;
    int restarts_ = 0;
};

// The offscreen platform says this on every show of the progress panel.
QtMessageHandler previousHandler = nullptr;
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QStringLiteral("propagateSizeHints"))) return;
    if (previousHandler) previousHandler(type, context, message);
}

TEST_F(SoakBench, RowsBackedUpUnattended) {
    previousHandler = qInstallMessageHandler(QuietHandler);
    // Temporary files of the process go where they can be counted.
    qputenv("TMPDIR", tmp_.path().toLocal8Bit());
    const qint64 goodRows = PrepareQueue();
    ASSERT_FALSE(HasFailure());
    CreateService();
    std::printf(
        "soak: %d rows over %d account sets (%lld can succeed), stop/start every %d rows, list limit %d, "
        "%d rows in flight at once\n",
        plan_.rows, plan_.accountSets, goodRows, plan_.restartRows, plan_.listMax, plan_.parallelRows);
    std::printf("%s\n", qPrintable(SoakSnapshot::Header()));
    const SoakSnapshot start = Snapshot();
    Print(start, QStringLiteral("start"));

    QList<SoakSnapshot> quarters;
    qint64 nextRestart = plan_.restartRows;
    int nextQuarter = 1;
    bool restarting = false;
    qint64 lastRows = 0;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    wall_.start();
    QEventLoop loop;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, &loop, [&] {
        const qint64 rows = window_->EntriesOfKind(EntryKind::Success);
        if (rows != lastRows) {
            lastRows = rows;
            sinceProgress.restart();
        }
        if (restarting && RestartDone()) {
            clock_.SetSleepHook({});
            restarting = false;
        }
        if (!restarting && rows >= nextRestart && rows < goodRows) {
            Restart();
            restarting = true;
            nextRestart += plan_.restartRows;
        }
        while (nextQuarter <= 4 && rows >= goodRows * nextQuarter / 4) {
            quarters.append(Snapshot());
            Print(quarters.last(), QStringLiteral("quarter %1").arg(nextQuarter++));
        }
        if (nextQuarter > 4 && !restarting) loop.quit();
        if (sinceProgress.elapsed() > plan_.stallSeconds * 1000LL) {
            ADD_FAILURE() << "no row finished for " << plan_.stallSeconds << " s at " << rows << " rows";
            loop.quit();
        }
    });
    Switch(true);
    driver.start();
    loop.exec();
    driver.stop();

    // The final stop: the worker ends, the sequences finish, the window stops taking work.
    const int hides = window_->HideWaitCount();
    Switch(false);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (window_->HideWaitCount() > hides && service_->Worker().Get() == WorkerState::Ended) loop.quit();
    });
    poll.start(20);
    loop.exec();
    service_->WaitForBackgroundThreads();
    const SoakSnapshot stopped = Snapshot();
    Print(stopped, QStringLiteral("stopped"));

    if (quarters.size() == 4) {
        const SoakSnapshot& first = quarters.first();
        const SoakSnapshot& last = quarters.last();
        const double rows = double(std::max<qint64>(1, last.rows - first.rows));
        std::printf("growth per row backed up, quarter 1 to 4 (%lld rows): resident %.2f KiB, heap %.2f KiB\n",
                    last.rows - first.rows, (last.residentKiB - first.residentKiB) / rows,
                    (last.heapKiB - first.heapKiB) / rows);
    }
    std::printf("entries: %lld success, %lld failure, %lld reminder, %lld error, %d stop/starts, %.1f rows/s\n",
                window_->EntriesOfKind(EntryKind::Success), window_->EntriesOfKind(EntryKind::Failure),
                window_->EntriesOfKind(EntryKind::Reminder), window_->EntriesOfKind(EntryKind::Error), restarts_,
                stopped.rows / std::max(1.0, stopped.seconds));
    PrintLeftovers(start, stopped);
    // Each row done is told once: the success entries beside what the account sets hold.
    qint64 done = 0;
    for (const QString& db : accountDbs_)
        done += QueryValue(db, QStringLiteral("select count(*) from aa_picfile where snd_state = 1")).toLongLong();
    std::printf("rows done in the account sets: %lld (success entries %lld)\n", done,
                window_->EntriesOfKind(EntryKind::Success));
    std::fflush(stdout);
}

}  // namespace
