// The one bandwidth budget under HTTPS requests running at once, each on its own client, to
// the HTTPS fake: a PUT body and a multipart form's file (the netdisk's parts) draw from the
// same limit, a download from the download limit, and a request held by a pause still
// hears the abort request.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "base/BandwidthBudget.h"
#include "net/HttpClient.h"
#include "net/HttpError.h"
#include "support/BudgetLedger.h"
#include "support/ByteFiles.h"
#include "support/FakeClock.h"
#include "support/HttpTestSupport.h"
#include "support/QtPrinters.h"

namespace {

using Direction = BandwidthBudget::Direction;
constexpr qint64 kKiB = 1024;
constexpr qint64 kRate = 512 * kKiB;
constexpr qint64 kSize = 1536 * kKiB;

class HttpBandwidthTest : public ::testing::Test {
protected:
    QString Url(const QString& path) const { return fake_.BaseUrl() + path; }

    void ExpectWithinTheLimit(const BudgetLedger& ledger, qint64 total) const {
        EXPECT_EQ(ledger.Total(), total);
        const qint64 burst = BandwidthBudget::BurstOf(kRate);
        EXPECT_LE(ledger.MostInAnyWindow(1000), kRate + burst);
        EXPECT_GE(ledger.SpanMs(), (total - burst) * 1000 / kRate);
    }

    HttpsFakeFixture fake_;
    QTemporaryDir dir_;
    FakeClock clock_{0};
    BandwidthBudget budget_{TimeOf(clock_)};
};

TEST_F(HttpBandwidthTest, APutAndAFormAtOnceShareTheUploadLimit) {
    budget_.SetLimits({kRate, 0, false});
    BudgetLedger ledger(budget_);
    const QString file = dir_.filePath(QStringLiteral("part"));
    const QByteArray bytes = PatternBytes(kSize, 3);
    ASSERT_TRUE(WriteFileBytes(file, bytes));
    std::atomic<int> ok{0};
    std::thread put([&] {
        HttpClient client(FakeTrustingConfig(fake_));
        client.SetBudget(&budget_);
        if (client.PutFile(Url(QStringLiteral("/test/echo")), file).statusCode == 200) ++ok;
    });
    std::thread form([&] {
        HttpClient client(FakeTrustingConfig(fake_));
        client.SetBudget(&budget_);
        MultipartForm multipart;
        multipart.Add("partseq", "0");
        multipart.SetFile("file", file);
        if (client.PostMultipart(Url(QStringLiteral("/test/echo")), multipart).statusCode == 200) ++ok;
    });
    put.join();
    form.join();
    EXPECT_EQ(ok.load(), 2);
    // The form's text parts and boundaries are curl's own bytes; the file's are drawn.
    EXPECT_GE(ledger.Total(), 2 * kSize);
    EXPECT_LE(ledger.Total(), 2 * kSize + 4 * kKiB);
    ExpectWithinTheLimit(ledger, ledger.Total());
}

TEST_F(HttpBandwidthTest, DownloadsDrawFromTheDownloadLimit) {
    budget_.SetLimits({0, kRate, false});
    BudgetLedger ledger(budget_, Direction::Down);
    HttpClient client(FakeTrustingConfig(fake_));
    client.SetBudget(&budget_);
    const QString path = dir_.filePath(QStringLiteral("restored.jpg"));
    ASSERT_EQ(client.GetToFile(Url(QStringLiteral("/test/bytes?size=%1&seed=4").arg(kSize)), path).statusCode, 200);
    EXPECT_EQ(ReadFileBytes(path), PatternBytes(kSize, 4));
    ExpectWithinTheLimit(ledger, ledger.Total());
    EXPECT_GE(ledger.Total(), kSize);
}

TEST_F(HttpBandwidthTest, AnAbortEndsARequestHeldByAPause) {
    budget_.SetLimits({0, 0, true});
    HttpClient client(FakeTrustingConfig(fake_));
    client.SetBudget(&budget_);
    std::atomic<bool> held{false};
    client.SetSendProgress([&](qint64, qint64) {
        held = true;
        return true;
    });
    std::thread stopper([&] {
        while (!held) std::this_thread::yield();
        client.RequestAbort();
    });
    EXPECT_THROW(client.Put(Url(QStringLiteral("/test/echo")), PatternBytes(kSize, 1)), HttpAborted);
    stopper.join();
    EXPECT_EQ(budget_.Granted(Direction::Up), 0);
}

}  // namespace
