#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "config/ServiceSettings.h"
#include "config/SetupSettings.h"
#include "db/BackedUpRows.h"
#include "transfer/CopyChecker.h"
#include "transfer/StoreMakers.h"
#include "transfer/VerifyRow.h"
#include "verify/VerifyCheckpoint.h"
#include "verify/VerifyReport.h"

class ConnectionManager;
class LogWriter;

struct VerifyAccountSet {
    qint32 id = 0;
    QString name;
    QString definitionName;  // connection-definition prefix + id
};

struct VerifyStoreChoice {
    StoreKind kind = StoreKind::Ftp;
    QString name;
};

// What to verify.
struct VerifyRequest {
    QList<VerifyAccountSet> accountSets;
    QList<VerifyStoreChoice> stores;
    int contentPercent = 0;  // share of the rows whose content is compared: 0 none, 100 all
    QString reportPath;      // empty: a new report in the reports folder
    bool restart = false;    // start over even where a stopped verification of this scope could go on

    // The same account sets, stores and content share: a stopped verification goes on.
    QString ScopeKey() const;
};

struct VerifyProgress {
    QString accountSetName;
    qint64 rowsDone = 0;  // over every session of a resumed verification
    qint64 rowsTotal = 0;
    double rowsPerSecond = 0;  // of this session
    qint64 rowsWithFindings = 0;
};

struct VerifyOutcome {
    enum class End { Finished, Stopped, Failed };
    End end = End::Failed;
    QString failure;     // why it could not run or go on (Failed)
    QString reportPath;  // the finished report, or the partial one while it can go on
    bool resumed = false;
    VerifyTally tally;

    // Finished, every copy checked, none missing or different.
    bool AllFine() const { return end == End::Finished && tally.AllFine(); }
};

// What a verification works with: the account sets' connection definitions, its own copy
// of the settings, the program folder (reports beside the program), the error log, and how
// each store's checker is made.
struct VerifyWorld {
    ConnectionManager& pool;
    ServiceSettings settings;
    SetupSettings setup;
    QString programFolder;
    const LogWriter& log;
    const StoreMakers& stores;
};

// One verification: every row recorded as backed up (snd_state 1) of the chosen account
// sets, in id order, checked on every chosen store, batch by batch:
//
//   lock (one verification at a time) -> go on from the checkpoint of the same scope, else
//   a new report -> open each store's checker (a store that cannot be opened is named in
//   the summary and left out) -> per account set, per batch of rows: the files in the
//   backup folder, every store's findings, the report lines, then the checkpoint
//   -> the report under its name, the checkpoint removed
//
// Read-only on the stores and on aa_picfile. A stop ends the run at once: the unfinished
// batch leaves no trace, the checkpoint and the partial report stay for the next run.
class VerifyRun {
public:
    static constexpr int kBatchRows = 100;

    VerifyRun(VerifyWorld world, VerifyRequest request);
    ~VerifyRun();

    // On the thread the run is to use (its database connections are that thread's). The
    // progress is reported after every batch.
    VerifyOutcome Run(const std::function<void(const VerifyProgress&)>& onProgress = {});
    // Any thread.
    void RequestStop();
    bool StopAsked() const { return stop_.load(); }

    static QString ReportsFolder(const QString& programFolder);
    static QString CheckpointPath(const QString& programFolder);
    // The checkpoint a verification of this scope would go on from.
    static std::optional<VerifyCheckpoint> Resumable(const QString& programFolder, const VerifyRequest& request);
    // Whether the report a checkpoint names may be written: a file right inside the reports
    // folder, or the one the request names; neither it nor its partial file a link. A
    // checkpoint naming any other is not gone on from, and nothing it names is touched.
    static bool OwnReport(const QString& programFolder, const VerifyRequest& request, const QString& reportPath);

private:
    struct Active {
        StoreKind kind;
        std::unique_ptr<CopyChecker> checker;
        bool dropped = false;
        qint64 requestsCounted = 0;
    };

    VerifyOutcome RunLocked(const std::function<void(const VerifyProgress&)>& onProgress);
    bool BakFolderReadable(QString& why) const;
    void Begin();
    void OpenCheckers();
    void CountTotal();
    void RunAccountSet(int index, const std::function<void(const VerifyProgress&)>& onProgress);
    void RunBatch(const VerifyAccountSet& set, const QList<BackedUpRow>& rows);
    QList<QList<RowFinding>> CheckStores(const QList<VerifyRow>& rows);
    void Record(const VerifyAccountSet& set, const QList<VerifyRow>& rows, const QList<QList<RowFinding>>& findings);
    void DropStore(size_t index, const QString& why);
    template <typename Call>
    void Measured(size_t index, Call call);
    void SaveCheckpoint();
    void Finish();
    VerifyProgress Progress(const QString& accountSetName) const;
    CheckerContext Context() const;
    void ThrowIfStopped() const;

    VerifyWorld world_;
    VerifyRequest request_;
    std::atomic<bool> stop_{false};
    std::mutex checkersMutex_;
    std::vector<Active> active_;
    VerifyCheckpoint checkpoint_;
    std::unique_ptr<VerifyReport> report_;
    bool resumed_ = false;
    qint64 rowsTotal_ = 0;
    qint64 sessionRows_ = 0;
    qint64 elapsedBefore_ = 0;
    QElapsedTimer session_;
};
