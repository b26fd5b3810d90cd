// Verification speed against the loopback peers: an account set of YINGCE_VERIFY_ROWS (default
// 10000) backed-up rows whose files lie in one folder of each store (the FTP server's folder,
// the netdisk fake, the drive fake), checked for presence and size on all three stores at
// once; then the content of YINGCE_VERIFY_DEEP_ROWS (default 300) rows of a second account
// set compared by download. Prints rows per minute and requests per row for each store, as
// the verification counts them and as the peers saw them.
//
//   YINGCE_PG_* as for the tests.
#include <QElapsedTimer>
#include <cstdio>

#include "support/BenchFigures.h"
#include "support/ByteFiles.h"
#include "support/VerifyFixture.h"
#include "verify/VerifySummary.h"

namespace {

class VerifyBench : public VerifyTest {
protected:
    QList<BackedUpPicture> Pictures(int first, int count, const QString& prefix) const {
        QList<BackedUpPicture> pictures;
        for (int id = first; id < first + count; ++id)
            pictures.append({id, QStringLiteral("%1%2.jpg").arg(prefix).arg(id), PatternBytes(2048, quint32(id))});
        return pictures;
    }

    // What the peers received of the kinds that matter, per store.
    void PrintPeerRequests(qint64 rows) {
        const qint64 ftp = Ftp().Commands().size();
        const qint64 netdisk =
            Https().Requests(QStringLiteral("filemetas")).size() + Https().Requests(QStringLiteral("dlink")).size();
        const qint64 drive = Https().Requests(QStringLiteral("dingtalk_list")).size() +
                             Https().Requests(QStringLiteral("dingtalk_download_info")).size();
        std::printf(
            "  seen by the peers: ftp %lld commands (%.3f a row), netdisk %lld metadata and link calls "
            "(%.3f a row), drive %lld listing and download-information calls (%.3f a row)\n",
            (long long)ftp, double(ftp) / rows, (long long)netdisk, double(netdisk) / rows, (long long)drive,
            double(drive) / rows);
    }

    void Print(const char* label, const VerifyOutcome& outcome) {
        std::printf("%s: %s, %lld rows in %.1f s (%.0f rows a minute overall)\n", label,
                    outcome.end == VerifyOutcome::End::Finished ? "finished" : "NOT finished",
                    (long long)outcome.tally.rows, outcome.tally.elapsedMs / 1000.0,
                    outcome.tally.rows * 60000.0 / qMax<qint64>(outcome.tally.elapsedMs, 1));
        for (const StoreTally& store : outcome.tally.stores) {
            const double minutes = qMax<qint64>(store.elapsedMs, 1) / 60000.0;
            std::printf("  %-10s %8.0f rows a minute, %.4f requests a row (%lld requests, %.1f s on this store)\n",
                        store.name.toUtf8().constData(), store.rows / minutes,
                        double(store.requests) / qMax<qint64>(store.rows, 1), (long long)store.requests,
                        store.elapsedMs / 1000.0);
        }
        std::fflush(stdout);
    }
};

TEST_F(VerifyBench, RowsPerMinuteAndRequestsPerRowPerStore) {
    const int rows = BenchFigures::EnvInt("YINGCE_VERIFY_ROWS", 10000);
    const int deepRows = BenchFigures::EnvInt("YINGCE_VERIFY_DEEP_ROWS", 300);
    for (StoreKind kind : {StoreKind::Baidu, StoreKind::Ftp, StoreKind::Dingtalk}) EnableStore(kind);
    QElapsedTimer timer;
    timer.start();
    AddAccountSet(Pictures(1, rows, QStringLiteral("p")), QStringLiteral("大账套"));
    const VerifyAccountSet big = accountSets_.last();
    AddAccountSet(Pictures(1, deepRows, QStringLiteral("d")), QStringLiteral("抽查账套"));
    const VerifyAccountSet deep = accountSets_.last();
    std::printf("setup: %d + %d rows, %d files in each store's folder, %.1f s\n", rows, deepRows, rows + deepRows,
                timer.elapsed() / 1000.0);

    Https().Reset();
    VerifyRequest shallow = Request(0);
    shallow.accountSets = {big};
    const VerifyOutcome first = VerifyRun(World(), shallow).Run();
    Print("presence and size", first);
    PrintPeerRequests(first.tally.rows);
    EXPECT_TRUE(first.AllFine()) << VerifySummary::Text(first).toStdString();
    EXPECT_EQ(first.tally.rows, rows);

    Https().Reset();
    VerifyRequest content = Request(100);
    content.accountSets = {deep};
    const VerifyOutcome second = VerifyRun(World(), content).Run();
    Print("content compared", second);
    EXPECT_TRUE(second.AllFine()) << VerifySummary::Text(second).toStdString();
    EXPECT_EQ(second.tally.rows, deepRows);
}

}  // namespace
