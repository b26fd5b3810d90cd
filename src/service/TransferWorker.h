#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

#include "service/InFlightPanel.h"
#include "service/LocalDiskOutage.h"
#include "service/MissingRows.h"
#include "service/RowsInFlight.h"
#include "service/SettledFiles.h"
#include "service/WorkFolder.h"
#include "service/WorkerContext.h"
#include "service/WriteBacks.h"

struct PendingRow;

// The transfer worker's thread body: a loop of passes of at most 100 ms that picks one account
// set at a time (picks at least the pick interval apart, 2 s unless setup.ini says otherwise,
// measured from pick to pick so that the row's own work runs within the interval),
// selects its oldest pending row, hands the row to the row dispatcher and waits for the next
// tick of the free-running 60-second clock after a failure. Lives on the worker thread; the rows
// come from the context's WorkQueue and their outcomes go back to it. Its state moves as WorkerState.h draws it: the
// worker steps within Ready, Picked and Waiting, and leaves its loop once a stop takes the state out of them.
//
// A backup with setup.ini [Transfer] ParallelRows above 1 keeps up to that many rows in flight
// (RowsInFlight): a picked row's stores run on a thread of their own and the worker, Ready again,
// goes on picking while a lane is free (a pick that finds none waits for one); each row's fate
// is recorded here, on the worker thread, at the first pass after its stores are done. A pick
// passes over the rows in flight and waits with a row that shares a file with one. A failure
// sends the worker to wait for the tick as ever, while the rows in flight finish; a stop ends
// them all before the worker ends. A restore keeps one row at a time.
class TransferWorker {
public:
    explicit TransferWorker(WorkerContext context);
    ~TransferWorker();
    TransferWorker(const TransferWorker&) = delete;
    TransferWorker& operator=(const TransferWorker&) = delete;

    // Runs while the state is one of the cycle, then sets it to Ended.
    void Run();

private:
    void Begin();
    void Pass();
    void PassPick();
    void PassProcess();
    void Finish();
    // Rows in flight: the fates of those that are done recorded, a picked row sent off.
    void ConcludeDoneRows();
    void ConcludeRows(std::vector<std::unique_ptr<RowsInFlight::Flight>> flights);
    void ConcludeRow(RowsInFlight::Flight& flight);
    void Launch();
    bool LanesFull() const;
    void Tick(int intervalSeconds, MarkKind markKind);
    void Pause();
    void PauseBeforePick();
    qint64 NextPickMs() const;
    qint64 NowSeconds();
    // The bandwidth setting, read again every 60 s of the clock.
    void ReadBandwidthAgain();
    bool BandwidthPaused() const;

    // Pick (TransferWorker_Pick.cpp).
    void Pick();
    bool ReadAccountSetsAgain();
    void ReadPendingRow(qint32 accountSetId);
    // The oldest pending row past afterRow that is neither held for its write nor in flight.
    std::optional<PendingRow> NextRow(qint32 accountSetId, std::optional<qint32> afterRow);
    // Whether the pick is done with the row; false when its files are still being written
    // and the pick may look at the next row.
    bool TakeRow(qint32 accountSetId, const PendingRow& row);
    bool ListBackupFiles(qint32 accountSetId, const PendingRow& row);
    bool JudgeAbsentFiles(qint32 accountSetId, const PendingRow& row);

    WorkerContext context_;
    RowInHand row_;
    FolderOutage outage_;
    LocalDiskOutage localDisk_;
    SettledFiles settled_;
    WriteBacks writeBacks_;
    MissingRows missing_;
    // Only while rows may be in flight at once: null otherwise. The flights use the panel.
    std::unique_ptr<InFlightPanel> panel_;
    std::unique_ptr<RowsInFlight> flights_;
    bool launchedInCycle_ = false;  // a row was sent off since the cycle over the account sets began
    bool idleCycle_ = false;        // the last whole cycle sent none off

    // Timing in monotonic seconds (the picks in milliseconds, as their interval is an
    // installation setting), and the activity marks of the status bar.
    QString activityMarks_;
    qint64 lastPickMs_ = 0;
    qint64 pickCheckMs_ = 0;
    qint64 clockStartSecond_ = 0;
    qint64 markUpdateSecond_ = 0;
    qint64 accountSetsReadSecond_ = 0;  // when the account-set list was last read
    qint64 bandwidthReadSecond_ = 0;    // when the bandwidth setting was last read
};
