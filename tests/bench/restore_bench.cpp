// The search and the stores' holdings of 找回图文 against the loopback peers: an account set of
// YINGCE_RESTORE_ROWS (default 1000) backed-up rows, each with an "l_" variant, whose files
// lie in one folder of each store (the FTP server's folder, the netdisk fake, the drive fake)
// and are gone from the backup folder. Times the search for the missing rows, then the
// question to all three stores which files they hold, and prints the requests each store
// was sent, as counted and as the peers saw them; then the restore of YINGCE_RESTORE_BACK
// (default 50) of them. Asserts nothing on time.
//
//   YINGCE_PG_* as for the tests.
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

#include "app/StoreTable.h"
#include "restore/RestoreRun.h"
#include "restore/RestoreSearch.h"
#include "restore/RestoreSummary.h"
#include "support/BenchFigures.h"
#include "support/ByteFiles.h"
#include "support/VerifyFixture.h"

namespace {

class RestoreBench : public VerifyTest {};

TEST_F(RestoreBench, RowsFoundAndCheckedOnAllThreeStores) {
    const int rows = BenchFigures::EnvInt("YINGCE_RESTORE_ROWS", 1000);
    const int back = BenchFigures::EnvInt("YINGCE_RESTORE_BACK", 50);
    const QList<StoreKind> kinds{StoreKind::Baidu, StoreKind::Ftp, StoreKind::Dingtalk};
    for (StoreKind kind : kinds) EnableStore(kind);
    QList<BackedUpPicture> pictures;
    for (int id = 1; id <= rows; ++id)
        pictures.append(
            {id, QStringLiteral("合同%1.jpg").arg(id), PatternBytes(2048, quint32(id)), {QStringLiteral("l_")}});
    QElapsedTimer timer;
    timer.start();
    AddAccountSet(pictures, QStringLiteral("大账套"));
    for (const QString& name : QDir(BakFolder()).entryList(QDir::Files)) QFile::remove(BakFolder() + name);
    std::printf("setup: %d rows, %d files in each store's folder, %.1f s\n", rows, 2 * rows, timer.elapsed() / 1000.0);

    Https().Reset();
    const qint64 ftpBefore = Ftp().Commands().size();
    timer.restart();
    RestoreQuery query;
    query.accountSets = accountSets_;
    query.missingOnly = true;
    RestoreSearchResult found = SearchBackedUpRows(*pool_, BakFolder(), query);
    const qint64 searchMs = timer.elapsed();
    std::printf("search for the missing rows: %lld found in %.2f s\n", (long long)found.rows.size(), searchMs / 1000.0);
    EXPECT_EQ(found.rows.size(), rows);

    CheckerContext context{settings_, setup_, ProgramFolder()};
    StoreHoldings holdings(TableStoreMakers().checker, context);
    for (StoreKind kind : kinds) {
        timer.restart();
        holdings.Ask({kind}, found.rows);
        const qint64 ms = timer.elapsed();
        std::printf("  %-10s holdings of %d rows in %.2f s (%.0f rows a second), %lld requests (%.4f a row)\n",
                    StoreName(kind).toUtf8().constData(), rows, ms / 1000.0, rows * 1000.0 / qMax<qint64>(ms, 1),
                    (long long)holdings.Requests(kind), double(holdings.Requests(kind)) / rows);
    }
    int complete = 0;
    for (const FoundRow& row : found.rows)
        complete +=
            row.CompleteOn(StoreKind::Baidu) && row.CompleteOn(StoreKind::Ftp) && row.CompleteOn(StoreKind::Dingtalk);
    EXPECT_EQ(complete, rows);
    const qint64 ftp = Ftp().Commands().size() - ftpBefore;
    const qint64 netdisk = Https().Requests(QStringLiteral("filemetas")).size();
    const qint64 drive = Https().Requests(QStringLiteral("dingtalk_list")).size();
    std::printf("  seen by the peers: ftp %lld commands, netdisk %lld metadata calls, drive %lld listing pages\n",
                (long long)ftp, (long long)netdisk, (long long)drive);

    timer.restart();
    RestoreRequest request{found.rows.mid(0, back), kinds, {}, {}, ProgramFolder() + QStringLiteral("/report.csv")};
    const RestoreOutcome outcome =
        RestoreRun({settings_, setup_, ProgramFolder(), *log_, TableStoreMakers()}, request).Run();
    const qint64 ms = timer.elapsed();
    std::printf(
        "restore of %d rows (2 files each, first complete store): %.2f s (%.1f rows a second), %lld bytes; %s\n", back,
        ms / 1000.0, back * 1000.0 / qMax<qint64>(ms, 1), (long long)outcome.bytes,
        RestoreSummary::Text(outcome).toUtf8().constData());
    std::fflush(stdout);
    EXPECT_TRUE(outcome.AllRestored());
}

}  // namespace
