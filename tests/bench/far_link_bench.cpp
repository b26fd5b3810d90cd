// A backlog drained to the FTP store through the real worker (PostgreSQL, two account sets,
// the real FTP driver with its lanes), printed beside rclone copy with one and four transfers
// and curl with a fresh login per file, to the same server; figures, never asserted against a
// goal. The FTP server is the loopback test server, or the one named by
// YINGCE_BENCH_FTP_HOST/PORT/USER/PASSWORD (tests/bench/far_link.sh starts one in a network
// namespace behind a 40 ms round trip and sets them).
//
//   YINGCE_PG_* as for the tests; YINGCE_BENCH_ROWS (default 60) rows of a 200 KB picture
//   and its three variants.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

#include "config/IniFile.h"
#include "config/SetupSettings.h"

#include "stores/ftp/FtpLanes.h"
#include "support/BenchFigures.h"
#include "support/ByteFiles.h"
#include "support/FtpServerFixture.h"
#include "support/ServiceFixture.h"
#include "transfer/StatusTexts.h"

namespace {

constexpr qint64 kPictureBytes = 200 * 1000;

struct Server {
    QString host;
    int port = 0;
    QString user;
    QString password;
};

struct Setting {
    const char* name;
    int pickIntervalMs;
    int partPauseMs;
    int parallelFiles;
    int parallelRows;
};

// [Transfer] ParallelRows takes effect from the build that reads it; until then it is ignored.
template <typename Setup>
bool TakeParallelRows(Setup& setup, const Setup& loaded) {
    if constexpr (requires { setup.parallelRows; }) {
        setup.parallelRows = loaded.parallelRows;
        return true;
    }
    return false;
}

class FarLinkBench : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        const QByteArray host = qgetenv("YINGCE_BENCH_FTP_HOST");
        if (host.isEmpty()) {
            local_ = std::make_unique<FtpServerFixture>();
            server_ = {QStringLiteral("127.0.0.1"), local_->Port(), local_->User(), local_->Password()};
        } else {
            server_ = {QString::fromUtf8(host), qEnvironmentVariableIntValue("YINGCE_BENCH_FTP_PORT"),
                       qEnvironmentVariable("YINGCE_BENCH_FTP_USER"),
                       qEnvironmentVariable("YINGCE_BENCH_FTP_PASSWORD")};
        }
        rows_ = BenchFigures::EnvInt("YINGCE_BENCH_ROWS", 60);
        QList<PicRow> a;
        QList<PicRow> b;
        for (int id = 1; id <= rows_; ++id) {
            const QString name = QStringLiteral("p%1.jpg").arg(id);
            for (const QString& file : Files(name)) BakFile(file, PatternBytes(kPictureBytes, qHash(file)));
            (id % 2 ? a : b).append({.picfileid = id, .filename = name});
        }
        rowsA_ = a;
        rowsB_ = b;
    }
    void TearDown() override {
        ServiceTest::TearDown();
        lanes_.reset();
        local_.reset();
    }

    static QStringList Files(const QString& name) {
        return {name, QStringLiteral("l_") + name, QStringLiteral("s_") + name, QStringLiteral("m_") + name};
    }

    // Seconds from the switch to the last row done, into a folder of its own.
    double Drain(const Setting& setting, int run) {
        ClearAccountSets();
        sink_.Clear();
        const QString dbA = AddAccountSet(3, QStringLiteral("A"), rowsA_);
        AddAccountSet(7, QStringLiteral("B"), rowsB_);
        ApplySetup(setting);
        ServiceSettings s = FtpBackup();
        s.ftp.F_host = server_.host;
        s.ftp.F_port = server_.port;
        s.ftp.F_username = server_.user;
        s.ftp.F_password = server_.password;
        s.ftp.F_folder = QStringLiteral("bench%1").arg(run);
        WriteSettings(s);
        serviceClock_ = &realClock_;
        CreateService({false, false, false});
        lanes_ = std::make_unique<FtpLanes>();
        Service().SetStoreDriver(StoreKind::Ftp, lanes_.get());
        QElapsedTimer timer;
        timer.start();
        SwitchOn();
        const bool drained = WaitUntil([&] { return sink_.EntriesOfKind(EntryKind::Success).size() == rows_; },
                                       rows_ * 3 * (setting.pickIntervalMs + 5000));
        const double seconds = timer.nsecsElapsed() / 1e9;
        EXPECT_TRUE(drained) << setting.name;
        SwitchOff();
        DestroyService();
        lanes_.reset();
        return seconds;
    }

    // The setting as an administrator writes it into setup.ini, read as the program reads it.
    void ApplySetup(const Setting& setting) {
        const QString folder = ProgramFolder() + QStringLiteral("/bench_setup");
        QDir().mkpath(folder);
        QFile::remove(folder + QStringLiteral("/setup.ini"));
        const IniFile ini(folder + QStringLiteral("/setup.ini"));
        ini.WriteInteger(QStringLiteral("Service"), QStringLiteral("PickIntervalMs"), setting.pickIntervalMs);
        ini.WriteInteger(QStringLiteral("Ftp"), QStringLiteral("PartPauseMs"), setting.partPauseMs);
        ini.WriteInteger(QStringLiteral("Transfer"), QStringLiteral("ParallelFiles"), setting.parallelFiles);
        ini.WriteInteger(QStringLiteral("Transfer"), QStringLiteral("ParallelRows"), setting.parallelRows);
        const SetupSettings loaded = LoadSetupSettings(folder);
        setup_.pickIntervalMs = loaded.pickIntervalMs;
        setup_.ftpPartPauseMs = loaded.ftpPartPauseMs;
        setup_.parallelFiles = loaded.parallelFiles;
        const bool rows = TakeParallelRows(setup_, loaded);
        if (setting.parallelRows != 1 && !rows)
            std::printf("  (ParallelRows=%d is not read by this build: one row at a time)\n", setting.parallelRows);
    }

    // rclone copy of the backup folder into a folder of its own, with a config of its own.
    double Rclone(int transfers) {
        QTemporaryDir config;
        QProcess obscure;
        obscure.start(QStringLiteral("rclone"), {QStringLiteral("obscure"), server_.password});
        obscure.waitForFinished(-1);
        const QString obscured = QString::fromUtf8(obscure.readAllStandardOutput()).trimmed();
        const QString configFile = config.filePath(QStringLiteral("rclone.conf"));
        QFile file(configFile);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[far]\ntype = ftp\nhost = %1\nport = %2\nuser = %3\npass = %4\n")
                       .arg(server_.host)
                       .arg(server_.port)
                       .arg(server_.user, obscured)
                       .toUtf8());
        file.close();
        // rclone takes the test server's "501 No such directory." for a failure, not for a
        // folder still to be made: the folder is made first.
        const QString folder = QStringLiteral("rclone%1").arg(transfers);
        QProcess::execute(
            QStringLiteral("curl"),
            {QStringLiteral("-sS"), QStringLiteral("--ftp-create-dirs"), QStringLiteral("-o"),
             QStringLiteral("/dev/null"), QStringLiteral("--user"), server_.user + u':' + server_.password,
             QStringLiteral("ftp://%1:%2/%3/").arg(server_.host).arg(server_.port).arg(folder)});
        QProcess rclone;
        rclone.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        rclone.start(QStringLiteral("rclone"),
                     {QStringLiteral("--config"), configFile, QStringLiteral("copy"), QStringLiteral("--transfers"),
                      QString::number(transfers), BakFolder(), QStringLiteral("far:") + folder});
        rclone.waitForFinished(-1);
        const double seconds = timer.nsecsElapsed() / 1e9;
        EXPECT_EQ(rclone.exitCode(), 0);
        return seconds;
    }

    // A fresh curl (its own login) per file into a folder of its own.
    double CurlPerFile() {
        QStringList paths;
        for (int id = 1; id <= rows_; ++id)
            for (const QString& file : Files(QStringLiteral("p%1.jpg").arg(id))) paths << BakFolder() + file;
        const QString url = QStringLiteral("ftp://%1:%2/curl/").arg(server_.host).arg(server_.port);
        QProcess curl;
        curl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LOGIN"), server_.user + u':' + server_.password);
        env.insert(QStringLiteral("URL"), url);
        curl.setProcessEnvironment(env);
        const QStringList arguments =
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("set -e; for f in \"$@\"; do curl -sS --ftp-create-dirs "
                                       "--user \"$LOGIN\" -T \"$f\" \"$URL\"; done"),
                        QStringLiteral("curl-loop")} +
            paths;
        QElapsedTimer timer;
        timer.start();
        curl.start(QStringLiteral("bash"), arguments);
        curl.waitForFinished(-1);
        const double seconds = timer.nsecsElapsed() / 1e9;
        EXPECT_EQ(curl.exitCode(), 0);
        return seconds;
    }

    void Print(const char* who, double seconds) const {
        const int files = rows_ * 4;
        std::printf("%-76s %8.1f s  %6.2f files/s  %6.2f s/row\n", who, seconds, files / seconds, seconds / rows_);
        std::fflush(stdout);
    }

    SystemClock realClock_;
    Server server_;
    std::unique_ptr<FtpServerFixture> local_;
    std::unique_ptr<FtpLanes> lanes_;
    int rows_ = 0;
    QList<PicRow> rowsA_;
    QList<PicRow> rowsB_;
};

TEST_F(FarLinkBench, BacklogToTheFtpStore) {
    std::printf("%d rows of a %lld-byte picture and its three variants (%d files) in two account sets, to %s:%d\n",
                rows_, kPictureBytes, rows_ * 4, qPrintable(server_.host), server_.port);
    const bool rclone = !QStandardPaths::findExecutable(QStringLiteral("rclone")).isEmpty();
    const double rclone4 = rclone ? Rclone(4) : 0;
    if (rclone) {
        Print("rclone copy --transfers 4", rclone4);
        Print("rclone copy --transfers 1", Rclone(1));
    } else {
        std::printf("rclone: not installed, not measured\n");
    }
    const Setting settings[] = {
        {"the program, PickIntervalMs=100 PartPauseMs=0 ParallelFiles=4 ParallelRows=4", 100, 0, 4, 4},
        {"the program, PickIntervalMs=100 PartPauseMs=0 ParallelFiles=4", 100, 0, 4, 1},
        {"the program, PickIntervalMs=100 PartPauseMs=0 ParallelFiles=1", 100, 0, 1, 1},
        {"the program, defaults (PickIntervalMs=2000, ParallelFiles=4)", 2000, 100, 4, 1},
    };
    int run = 0;
    for (const Setting& setting : settings) {
        const double seconds = Drain(setting, ++run);
        Print(setting.name, seconds);
        if (rclone) std::printf("  %.2f x rclone --transfers 4\n", rclone4 / seconds);
    }
    Print("curl, a fresh login per file", CurlPerFile());
    std::printf("pick clock's bound at 2000 ms with two account sets: %.1f s\n", (rows_ / 2.0 * 3 - 1) * 2.0);
}

}  // namespace
