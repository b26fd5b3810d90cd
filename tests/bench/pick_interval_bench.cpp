// How fast the worker drains a backlog at two pick intervals ([Service] PickIntervalMs): rows
// of two account sets, one small local file each, backed up by a store that answers at once,
// so the figures are the worker's rhythm (its picks, pauses and database work) and not the
// transfer. Real time, the real clock. Prints the drain time beside the bound the setting
// implies: with two account sets a cycle is three picks (A, B and the empty pick that closes
// it) and serves one row of each, so the last of R rows comes with pick 3R/2 - 1, and picks
// are at least one interval apart (the first one interval after the start): R rows take at
// least (3R/2 - 1) * interval.
//
//   YINGCE_PG_* as for the tests; YINGCE_BENCH_ROWS (default 1000) rows at 200 ms, and
//   YINGCE_BENCH_ROWS_2000 (default 40) rows at 2000 ms, whose time per pick is scaled to
//   YINGCE_BENCH_ROWS (a full run would take about 50 minutes).
#include <QElapsedTimer>
#include <cstdio>

#include "support/BenchFigures.h"
#include "support/ServiceFixture.h"
#include "transfer/StatusTexts.h"

namespace {

class PickIntervalBench : public ServiceTest {
protected:
    // Drains `rows` rows at the interval; returns the seconds from the switch to the last row.
    double Drain(int intervalMs, int rows) {
        ClearAccountSets();
        sink_.Clear();
        QList<PicRow> a;
        QList<PicRow> b;
        for (int id = 1; id <= rows; ++id) {
            const QString name = QStringLiteral("p%1.jpg").arg(id);
            BakFile(name, QByteArray(1024, 'x'));
            (id % 2 ? a : b).append({.picfileid = id, .filename = name});
        }
        AddAccountSet(3, QStringLiteral("A"), a);
        AddAccountSet(7, QStringLiteral("B"), b);
        setup_.pickIntervalMs = intervalMs;
        WriteSettings(FtpBackup());
        serviceClock_ = &realClock_;
        CreateService();
        Store(StoreKind::Ftp).SetBehaviour(ScriptedStore::Returns(EntryResult::Done()));
        QElapsedTimer timer;
        timer.start();
        SwitchOn();
        const bool drained = WaitUntil([&] { return sink_.EntriesOfKind(EntryKind::Success).size() == rows; },
                                       rows * 3 * (intervalMs + 1000));
        const double seconds = timer.nsecsElapsed() / 1e9;
        EXPECT_TRUE(drained) << intervalMs;
        SwitchOff();
        DestroyService();
        return seconds;
    }

    static double Picks(int rows) { return rows / 2.0 * 3 - 1; }
    static double BoundSeconds(int intervalMs, int rows) { return Picks(rows) * intervalMs / 1000.0; }

    static void Print(int intervalMs, int rows, double seconds, const char* note) {
        const double bound = BoundSeconds(intervalMs, rows);
        std::printf(
            "PickIntervalMs=%-5d %5d rows  drained in %8.1f s (%6.1f min)  bound %8.1f s  %.2f x bound  "
            "%6.1f rows/min%s\n",
            intervalMs, rows, seconds, seconds / 60, bound, seconds / bound, rows / seconds * 60, note);
        std::fflush(stdout);
    }

    SystemClock realClock_;
};

TEST_F(PickIntervalBench, DrainTimeOfABacklogInTwoAccountSets) {
    const int rows = BenchFigures::EnvInt("YINGCE_BENCH_ROWS", 1000);
    const int sample = BenchFigures::EnvInt("YINGCE_BENCH_ROWS_2000", 40);
    std::printf("two account sets, %d rows of 1 KiB, a store that answers at once\n", rows);
    const double fast = Drain(200, rows);
    Print(200, rows, fast, "");
    const double slow = Drain(2000, sample);
    Print(2000, sample, slow, "  (measured)");
    const double scaled = slow / Picks(sample) * Picks(rows);
    Print(2000, rows, scaled, "  (scaled by picks from the measured run above)");
    std::printf("gain of 200 over 2000: %.1f x\n", scaled / fast);
}

}  // namespace
