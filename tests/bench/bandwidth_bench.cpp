// Bandwidth limit figures, printed, never asserted against a goal: under one limit
// (512 KiB/s unless set), one and four FTP store runs at once, each its own store, client
// and connection to the loopback FTP server, as the worker's parallel transfers would be,
// then two FTP store runs beside two HTTPS clients PUTting 1 MiB parts to the HTTPS fake;
// the bytes of all of them, their wall time, the achieved sum and its ratio to the limit.
//
//   YINGCE_BENCH_BANDWIDTH_KIB (default 512), YINGCE_BENCH_BANDWIDTH_MIB (default 4: the
//   total of each round, split over its runs)
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "base/BandwidthBudget.h"
#include "config/SetupSettings.h"
#include "net/HttpClient.h"
#include "stores/ftp/FtpStore.h"
#include "support/BenchFigures.h"
#include "support/ByteFiles.h"
#include "support/FtpServerFixture.h"
#include "support/HttpTestSupport.h"
#include "support/HttpsFakeFixture.h"
#include "support/RecordingSink.h"
#include "support/StoreLogins.h"
#include "support/StoreRunner.h"
#include "transfer/Clock.h"

namespace {

using namespace BenchFigures;

// One store run of its own: program folder (parts), backup folder and settings.
struct Upload {
    QTemporaryDir folder;
    ServiceSettings settings;
    FtpStore store;
    RecordingSink sink;
    QString result;
};

// httpsRuns clients PUT parts of bytesEach to the fake beside the FTP runs.
double RoundSeconds(FtpServerFixture& server, BandwidthBudget& budget, int runs, qint64 bytesEach, int round,
                    HttpsFakeFixture* fake = nullptr, int httpsRuns = 0) {
    SetupSettings setup;
    SystemClock clock;
    std::vector<std::unique_ptr<Upload>> uploads;
    const QString remote = QStringLiteral("round%1").arg(round);
    for (int i = 0; i < runs; ++i) {
        auto upload = std::make_unique<Upload>();
        const QString bak = upload->folder.filePath(QStringLiteral("bak/"));
        QDir().mkpath(bak);
        EXPECT_TRUE(WriteFileBytes(bak + QStringLiteral("p%1.jpg").arg(i), PatternBytes(bytesEach, i + 1)));
        upload->settings.M_flag0 = 1;
        upload->settings.Bak_path = bak;
        ApplyFtpLogin(upload->settings, server, remote);
        uploads.push_back(std::move(upload));
    }
    const std::atomic<bool> stop{false};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threads;
    for (int i = 0; i < runs; ++i) {
        threads.emplace_back([&, i] {
            Upload& upload = *uploads[i];
            const StoreResult result = RunStore(upload.store, StoreMode::Transfer,
                                                {upload.settings,
                                                 setup,
                                                 upload.sink,
                                                 clock,
                                                 upload.folder.path(),
                                                 QStringList{QStringLiteral("p%1.jpg").arg(i)},
                                                 {},
                                                 stop,
                                                 &budget});
            upload.result = result.Messages();
        });
    }
    std::atomic<int> putsRefused{0};
    for (int i = 0; i < httpsRuns; ++i) {
        threads.emplace_back([&, i] {
            HttpClient client(FakeTrustingConfig(*fake));
            client.SetBudget(&budget);
            const QByteArray part = PatternBytes(1024 * 1024, 50 + i);
            for (qint64 sent = 0; sent < bytesEach; sent += part.size()) {
                const qint64 size = std::min<qint64>(part.size(), bytesEach - sent);
                if (client.Put(fake->BaseUrl() + QStringLiteral("/test/echo"), part.left(size)).statusCode != 200)
                    ++putsRefused;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(putsRefused.load(), 0);
    const double seconds = timer.nsecsElapsed() / 1e9;
    for (int i = 0; i < runs; ++i) {
        EXPECT_EQ(uploads[i]->result, QString()) << uploads[i]->result.toStdString();
        EXPECT_EQ(QFileInfo(server.PathOf(remote + QStringLiteral("/p%1.jpg").arg(i))).size(), bytesEach);
    }
    return seconds;
}

TEST(BandwidthBench, OneAndFourRunsUnderOneLimit) {
    const qint64 limitKiB = EnvInt("YINGCE_BENCH_BANDWIDTH_KIB", 512);
    const qint64 totalBytes = qint64(EnvInt("YINGCE_BENCH_BANDWIDTH_MIB", 4)) * 1024 * 1024;
    FtpServerFixture server;
    BandwidthBudget budget;
    budget.SetLimits({limitKiB * 1024, 0, false});
    std::printf("limit %lld KiB/s, %lld KiB per round\n", limitKiB, totalBytes / 1024);
    int round = 0;
    HttpsFakeFixture fake;
    const auto print = [&](const char* what, qint64 granted, double seconds) {
        const double achievedKiB = granted / 1024.0 / seconds;
        std::printf("%-26s %lld KiB in %6.2f s, achieved %7.1f KiB/s = %.3f of the limit\n", what, granted / 1024,
                    seconds, achievedKiB, achievedKiB / double(limitKiB));
        std::fflush(stdout);
    };
    for (const int runs : {1, 4}) {
        const qint64 before = budget.Granted(BandwidthBudget::Direction::Up);
        const double seconds = RoundSeconds(server, budget, runs, totalBytes / runs, ++round);
        print(runs == 1 ? "1 FTP run:" : "4 FTP runs at once:", budget.Granted(BandwidthBudget::Direction::Up) - before,
              seconds);
    }
    const qint64 before = budget.Granted(BandwidthBudget::Direction::Up);
    const double seconds = RoundSeconds(server, budget, 2, totalBytes / 4, ++round, &fake, 2);
    print("2 FTP + 2 HTTPS at once:", budget.Granted(BandwidthBudget::Direction::Up) - before, seconds);
}

}  // namespace
