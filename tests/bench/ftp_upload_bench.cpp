// FTP upload figures, printed, never asserted against a goal:
//  - a 64 MiB file sent to the loopback FTP server through RunFtpStore (temporary name,
//    SIZE, rename): at part pause 0 in one STOR, beside one `curl -T` of the file to the
//    temporary name and the rename (the wire's own time); at 100 ms in parts, beside a bash
//    loop that does the same with curl: an empty upload and `curl -a -T` of the same 1 MiB
//    part files to the temporary name, then RNFR/RNTO; wall time of each and their ratio;
//  - the same file to a server that refuses APPE: the driver's one STOR, held to the rate
//    of the part-and-pause rhythm, beside `curl --limit-rate` at that rate plus the rename,
//    and its effective rate beside the rate the part rhythm reached on the plain server;
//  - the peak resident memory of the process during the driver run alone (VmHWM, reset
//    through /proc/self/clear_refs before the run), beside the resident memory before it;
//  - the CPU time a running worker with nothing pending takes over 30 s (needs PostgreSQL:
//    YINGCE_PG_* as for the tests; skipped with a message without them).
//
//   YINGCE_BENCH_FTP_MIB (default 64), YINGCE_BENCH_IDLE_SECONDS (default 30)
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <thread>

#include "base/ProcessValues.h"
#include "config/SettingsFile.h"
#include "db/DataModule.h"
#include "logs/LogWriter.h"
#include "service/TransferService.h"
#include "stores/ftp/FtpUploader.h"
#include "support/BenchFigures.h"
#include "support/ByteFiles.h"
#include "support/FtpStoreFixture.h"
#include "support/PgFixture.h"
#include "support/RecordingSink.h"

namespace {

using namespace BenchFigures;

const char* const kCurlLoop = R"(set -eu
login="$FTP_USER:$FTP_PASSWORD"
if [ "$ONE_STORE" = 1 ]; then
    curl -sS --user "$login" ${RATE:+--limit-rate "$RATE"} -T "$BIG_FILE" "$FTP_FOLDER_URL/shell.bin.yctmp"
else
    curl -sS --user "$login" -T "$EMPTY_FILE" "$FTP_FOLDER_URL/shell.bin.yctmp"
    for ((i = 0; i < PART_COUNT; i++)); do
        if [ "$PAUSE" != 0 ]; then sleep "$PAUSE"; fi
        curl -sS --user "$login" -a -T "$PART_FOLDER/T_BlockList$i" "$FTP_FOLDER_URL/shell.bin.yctmp"
    done
fi
curl -sS --user "$login" -Q "RNFR pictures/shell.bin.yctmp" -Q "RNTO pictures/shell.bin" "$FTP_FOLDER_URL/" -o /dev/null
)";

class FtpUploadBench : public FtpStoreTest {
protected:
    double DriverSeconds(int pauseMs, qint64 expectedSize) {
        setup_.ftpPartPauseMs = pauseMs;
        const qint64 rssBefore = StatusKiB("VmRSS");
        const bool peakReset = ResetPeakResident();
        QElapsedTimer timer;
        timer.start();
        const QString result = Run();
        const double seconds = timer.nsecsElapsed() / 1e9;
        EXPECT_EQ(result, QString()) << result.toStdString();
        EXPECT_EQ(QFileInfo(RemotePath(QStringLiteral("big.bin"))).size(), expectedSize);
        std::printf("driver      pause %3d ms: %7.2f s   resident before %6lld KiB, peak during run %6lld KiB%s\n",
                    pauseMs, seconds, rssBefore, StatusKiB("VmHWM"), peakReset ? "" : " (peak since start)");
        std::fflush(stdout);
        return seconds;
    }

    // oneStore: the whole file in one STOR held to the part rhythm's rate, as the driver
    // does for a server that refuses APPE.
    double CurlLoopSeconds(int pauseMs, int parts, qint64 expectedSize, bool oneStore = false) {
        const QString empty = ProgramFolder() + QStringLiteral("/empty.bin");
        EXPECT_TRUE(WriteFileBytes(empty, QByteArray()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FTP_USER"), Server().User());
        env.insert(QStringLiteral("FTP_PASSWORD"), Server().Password());
        env.insert(QStringLiteral("FTP_FOLDER_URL"),
                   QStringLiteral("ftp://127.0.0.1:%1/pictures").arg(Server().Port()));
        env.insert(QStringLiteral("ONE_STORE"), oneStore ? QStringLiteral("1") : QStringLiteral("0"));
        env.insert(QStringLiteral("BIG_FILE"), BakFolder() + QStringLiteral("big.bin"));
        const qint64 rate = FtpUploader::PacedRate(pauseMs);
        env.insert(QStringLiteral("RATE"), rate > 0 ? QString::number(rate) : QString());
        env.insert(QStringLiteral("EMPTY_FILE"), empty);
        env.insert(QStringLiteral("PART_FOLDER"), PartFolder());
        env.insert(QStringLiteral("PART_COUNT"), QString::number(parts));
        env.insert(QStringLiteral("PAUSE"), pauseMs == 0 ? QStringLiteral("0") : QString::number(pauseMs / 1000.0));
        QProcess bash;
        bash.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        bash.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), QString::fromUtf8(kCurlLoop)});
        EXPECT_TRUE(bash.waitForFinished(600'000));
        const double seconds = timer.nsecsElapsed() / 1e9;
        EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
        EXPECT_EQ(QFileInfo(RemotePath(QStringLiteral("shell.bin"))).size(), expectedSize);
        std::printf("curl %s pause %3d ms: %7.2f s\n", oneStore ? "STOR " : "loop ", pauseMs, seconds);
        std::fflush(stdout);
        return seconds;
    }
};

TEST_F(FtpUploadBench, DriverBesideACurlLoop) {
    const int mebibytes = EnvInt("YINGCE_BENCH_FTP_MIB", 64);
    const qint64 size = qint64(mebibytes) * kPart;
    std::printf("upload of %d MiB in %d parts to 127.0.0.1\n", mebibytes, mebibytes);
    double rhythmMiBps[2] = {};
    for (const bool refuseAppe : {false, true}) {
        StartServer(refuseAppe ? FtpServerOptions().RefuseAppe() : FtpServerOptions());
        UseBackup();
        ASSERT_TRUE(WritePatternFile(BakFolder() + QStringLiteral("big.bin"), mebibytes));
        SetFiles({QStringLiteral("big.bin")});
        std::printf("%s\n",
                    refuseAppe ? "server refusing APPE: one STOR" : "server with APPE: parts where there is a pause");
        for (const int pauseMs : {0, 100}) {
            const double driver = DriverSeconds(pauseMs, size);
            // The driver cuts no parts at pause 0: it sends the file in one STOR.
            const bool oneStore = refuseAppe || pauseMs == 0;
            const double loop = CurlLoopSeconds(pauseMs, mebibytes, size, oneStore);
            std::printf("pause %3d ms: driver %.1f MiB/s, curl %.1f MiB/s, driver time / curl %s time = %.2f\n",
                        pauseMs, mebibytes / driver, mebibytes / loop, oneStore ? "STOR" : "loop", driver / loop);
            if (!refuseAppe) {
                rhythmMiBps[pauseMs == 0 ? 0 : 1] = mebibytes / driver;
            } else {
                const qint64 cap = FtpUploader::PacedRate(pauseMs);
                std::printf(
                    "pause %3d ms: one STOR at %.1f MiB/s effective (cap %s) beside %.1f MiB/s to the server "
                    "with APPE\n",
                    pauseMs, mebibytes / driver,
                    cap > 0 ? qPrintable(QStringLiteral("%1 MiB/s").arg(double(cap) / kPart, 0, 'f', 1)) : "none",
                    rhythmMiBps[pauseMs == 0 ? 0 : 1]);
            }
            std::fflush(stdout);
        }
    }
}

// A worker on the system clock with one empty account set and the FTP store enabled. Without
// PostgreSQL the set-up skips it and says why.
class IdleWorkerBench : public PgTest {};

TEST_F(IdleWorkerBench, CpuOfARunningWorkerWithNothingPending) {
    const int seconds = EnvInt("YINGCE_BENCH_IDLE_SECONDS", 30);
    QTemporaryDir dir;
    ProcessValues values;
    values.programFolder = dir.path();
    values.InitGlobalNames(QString(), QString(), QString());
    values.db = {
        Pg().Server(),
        CreateSystemDb({{.sysinfoid = 1, .accountname = QStringLiteral("A"), .databasename = CreateAccountSetDb()}}),
        Pg().user, Pg().password};
    values.databaseReady = true;
    ServiceSettings settings;
    settings.Bak_path = dir.path() + QStringLiteral("/bak/");
    settings.ftp.F_flag = 1;
    settings.ftp.F_host = QStringLiteral("127.0.0.1");
    settings.ftp.F_username = QStringLiteral("nobody");
    settings.ftp.F_password = QStringLiteral("unused");
    settings.ftp.F_folder = QStringLiteral("pictures");
    SaveDialogSettings(dir.path(), settings);
    const SetupSettings setup = OdbcSetup();
    LogWriter log(dir.path());
    DataModule data(values, setup, log);
    data.LoadProfile();
    RecordingSink sink;
    SystemClock clock;
    std::unique_ptr<FtpStore> store;
    TransferService service(values, data, setup, sink, clock);
    store = std::make_unique<FtpStore>();
    service.SetStoreDriver(StoreKind::Ftp, store.get());
    service.SetRunning(true);
    service.UpdateService();
    ASSERT_TRUE(sink.WaitForEntryText(QStringLiteral("启动服务！"), 20'000));

    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double cpu = CpuSeconds(RUSAGE_SELF) - cpuBefore;
    const double wall = timer.nsecsElapsed() / 1e9;
    std::printf("idle worker: %.3f s CPU over %.1f s (%.2f %% of one core)\n", cpu, wall, 100.0 * cpu / wall);
    std::fflush(stdout);
    service.SetRunning(false);
    service.UpdateService();
    service.WaitForBackgroundThreads();
}

}  // namespace
