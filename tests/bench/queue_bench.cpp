// Select-and-record of pending aa_picfile rows, one at a time as the transfer worker does it,
// on PostgreSQL through ODBC: once through the pool and once with a fresh connection for
// every operation (the same definition with Pooled=False). Prints rows per second.
//
//   YINGCE_PG_* as for the tests; YINGCE_BENCH_ROWS (default 10000) rows through the pool and
//   YINGCE_BENCH_ROWS_UNPOOLED (default 1000) without: a fresh login costs tens of milliseconds,
//   and the rate settles long before 10000 of them.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "db/ConnectionManager.h"
#include "db/PicFileQueue.h"
#include "logs/LogWriter.h"
#include "support/BenchFigures.h"
#include "support/ErrorLogText.h"
#include "support/PgFixture.h"

namespace {

class QueueBench : public PgTest {
protected:
    QString FilledDatabase(int rows) {
        const QString db = CreateAccountSetDb();
        Exec(db, QStringLiteral("insert into aa_picfile select g,'f'||g||'.jpg','',0,0,NULL,'',0,0,NULL "
                                "from generate_series(1,%1) g")
                     .arg(rows));
        return db;
    }

    // Returns rows per second; every row must end up done.
    double Run(const QString& label, bool pooled) {
        const int rows = pooled ? BenchFigures::EnvInt("YINGCE_BENCH_ROWS", 10000)
                                : BenchFigures::EnvInt("YINGCE_BENCH_ROWS_UNPOOLED", 1000);
        const QString db = FilledDatabase(rows);
        QStringList params = AccountSetDefinition(db);
        if (!pooled) params.append(QStringLiteral("Pooled=False"));
        ConnectionManager manager(OdbcSetup());
        manager.AddDefinition(QStringLiteral("bench"), params);
        QTemporaryDir folder;
        LogWriter log(folder.path());

        QElapsedTimer timer;
        timer.start();
        int done = 0;
        for (;; ++done) {
            std::optional<PendingRow> row;
            {
                PooledConnection connection(manager, QStringLiteral("bench"));
                row = SelectPendingRow(connection.Database(), true);
            }
            if (!row) break;
            RecordOutcome(manager, log, Outcome::Success,
                          {QStringLiteral("bench"), 1, row->picfileid, true, QStringLiteral("id")});
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        EXPECT_EQ(done, rows);
        EXPECT_TRUE(ReadErrorLogText(folder.path()).isEmpty()) << ReadErrorLogText(folder.path()).toStdString();
        EXPECT_EQ(QueryValue(db, QStringLiteral("select count(*) from aa_picfile where snd_state=1")).toInt(), rows);
        const double perSecond = done / seconds;
        std::printf("%-28s %6d rows in %7.2f s  %9.1f rows/s\n", label.toUtf8().constData(), done, seconds, perSecond);
        std::fflush(stdout);
        DropDatabase(db);
        return perSecond;
    }
};

TEST_F(QueueBench, SelectAndRecordWithAndWithoutThePool) {
    const double withPool = Run(QStringLiteral("pooled connections"), true);
    const double withoutPool = Run(QStringLiteral("fresh connection per use"), false);
    if (withoutPool > 0) std::printf("pool gain: %.1f x\n", withPool / withoutPool);
}

}  // namespace
