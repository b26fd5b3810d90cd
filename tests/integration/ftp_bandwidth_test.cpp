// The one bandwidth budget under FTP transfers running at once, each on its own client and
// connection to the real FTP server: the sum stays within the limit, on the budget's clock.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <vector>

#include "base/BandwidthBudget.h"
#include "net/FtpClient.h"
#include "support/BudgetLedger.h"
#include "support/ByteFiles.h"
#include "support/FakeClock.h"
#include "support/FtpServerFixture.h"
#include "support/QtPrinters.h"

namespace {

using Direction = BandwidthBudget::Direction;
constexpr qint64 kKiB = 1024;
constexpr qint64 kRate = 512 * kKiB;
constexpr qint64 kFileSize = 1536 * kKiB;

class FtpBandwidthTest : public ::testing::Test {
protected:
    void Connect(FtpClient& client) {
        client.SetBudget(&budget_);
        client.Connect(server_.Host(), server_.Port(), server_.User(), server_.Password());
    }

    // Each transfer on a thread and client of its own; failures are collected, not thrown.
    void RunAtOnce(int transfers, const std::function<void(FtpClient&, int)>& transfer) {
        std::vector<std::thread> threads;
        for (int i = 0; i < transfers; ++i) {
            threads.emplace_back([this, i, &transfer] {
                try {
                    FtpClient client;
                    Connect(client);
                    transfer(client, i);
                    client.Disconnect();
                } catch (const std::exception& e) {
                    const std::lock_guard lock(failuresMutex_);
                    failures_ << QString::fromUtf8(e.what());
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
    }

    QString Local(int i) const { return local_.filePath(QStringLiteral("pic%1.jpg").arg(i)); }

    void ExpectWithinTheLimit(const BudgetLedger& ledger, qint64 total) const {
        EXPECT_EQ(ledger.Total(), total);
        const qint64 burst = BandwidthBudget::BurstOf(kRate);
        EXPECT_LE(ledger.MostInAnyWindow(1000), kRate + burst);
        EXPECT_LE(ledger.MostInAnyWindow(250), kRate / 4 + burst);
        // The sum is held to the limit, not each transfer: all of it took the time the
        // limit gives the total, and not much more.
        EXPECT_GE(ledger.SpanMs(), (total - burst) * 1000 / kRate);
        EXPECT_LE(ledger.SpanMs(), total * 1000 / kRate * 2);
    }

    FakeClock clock_{0};
    BandwidthBudget budget_{TimeOf(clock_)};
    FtpServerFixture server_;
    QTemporaryDir local_;
    std::mutex failuresMutex_;
    QStringList failures_;
};

TEST_F(FtpBandwidthTest, UploadsAtOnceShareOneLimit) {
    for (const int transfers : {1, 2, 4}) {
        SCOPED_TRACE(transfers);
        budget_.SetLimits({kRate, 0, false});
        BudgetLedger ledger(budget_);
        for (int i = 0; i < transfers; ++i) ASSERT_TRUE(WriteFileBytes(Local(i), PatternBytes(kFileSize, i + 1)));
        const QString folder = QStringLiteral("up%1").arg(transfers);
        ASSERT_TRUE(QDir(server_.Root()).mkpath(folder));
        RunAtOnce(transfers, [&](FtpClient& client, int i) {
            client.ChangeDir(folder);
            client.Store(QStringLiteral("pic%1.jpg").arg(i), Local(i));
        });
        ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'\n').toStdString();
        for (int i = 0; i < transfers; ++i)
            EXPECT_EQ(ReadFileBytes(server_.PathOf(folder + QStringLiteral("/pic%1.jpg").arg(i))),
                      PatternBytes(kFileSize, i + 1));
        ExpectWithinTheLimit(ledger, kFileSize * transfers);
    }
}

TEST_F(FtpBandwidthTest, DownloadsAtOnceShareTheDownloadLimitAndUploadsStayFree) {
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(WriteFileBytes(server_.PathOf(QStringLiteral("pic%1.jpg").arg(i)), PatternBytes(kFileSize, i + 7)));
    budget_.SetLimits({0, kRate, false});
    BudgetLedger ledger(budget_, Direction::Down);
    RunAtOnce(
        2, [&](FtpClient& client, int i) { client.Retrieve(QStringLiteral("pic%1.jpg").arg(i), Local(i), kFileSize); });
    ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'\n').toStdString();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(ReadFileBytes(Local(i)), PatternBytes(kFileSize, i + 7));
    ExpectWithinTheLimit(ledger, 2 * kFileSize);

    const qint64 before = clock_.MonotonicMs();
    RunAtOnce(1, [&](FtpClient& client, int) { client.Store(QStringLiteral("free.jpg"), Local(0)); });
    ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'\n').toStdString();
    EXPECT_EQ(clock_.MonotonicMs(), before);  // no wait for the direction without a limit
}

// A transfer held by a pause still hears the service's stop: it ends as a dropped line.
TEST_F(FtpBandwidthTest, AStopEndsATransferHeldByAPause) {
    ASSERT_TRUE(WriteFileBytes(Local(0), PatternBytes(kFileSize)));
    budget_.SetLimits({0, 0, true});
    FtpClient client;
    Connect(client);
    std::atomic<bool> held{false};
    client.SetWorkCallback([&](const FtpWorkEvent&) {
        held = true;
        return true;
    });
    std::thread stopper([&] {
        while (!held) std::this_thread::yield();
        client.RequestDisconnect();
    });
    EXPECT_THROW(client.Store(QStringLiteral("held.jpg"), Local(0)), FtpSocketError);
    stopper.join();
    EXPECT_EQ(budget_.Granted(Direction::Up), 0);
    EXPECT_FALSE(QFileInfo::exists(server_.PathOf(QStringLiteral("held.jpg"))) &&
                 QFileInfo(server_.PathOf(QStringLiteral("held.jpg"))).size() > 0);
}

}  // namespace
