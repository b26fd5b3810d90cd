#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "config/ServiceSettings.h"
#include "config/SetupSettings.h"
#include "restore/FoundRow.h"
#include "restore/RestoreSink.h"
#include "restore/StoreHoldings.h"
#include "transfer/Clock.h"
#include "transfer/StoreMakers.h"

class BandwidthBudget;
class LogWriter;
class RestoreReport;

// What to bring back, from where, to where.
struct RestoreRequest {
    QList<FoundRow> rows;
    QList<StoreKind> stores;        // the stores config.ini enables and has ready, in their order
    std::optional<StoreKind> from;  // nothing: the first store that holds a complete copy
    QString targetFolder;           // empty: the backup folder
    QString reportPath;             // empty: a new report in the reports folder
};

// What a restore works with: its own copy of the settings (the netdisk's token used as it
// is, never renewed; a drive token a store learns is kept in config.ini as the service keeps
// it), the program folder (reports, part files), the error log, and how checkers and store
// drivers are made.
struct RestoreWorld {
    ServiceSettings settings;
    SetupSettings setup;
    QString programFolder;
    const LogWriter& log;
    const StoreMakers& stores;
    // The bandwidth budget the downloads draw from with the service's transfers (null: none).
    BandwidthBudget* budget = nullptr;
};

struct RestoreProgress {
    qint64 rowsDone = 0;
    qint64 rowsTotal = 0;
    qint64 bytes = 0;  // downloaded so far (a download that failed or stopped counts as far as it got)
    QString current;   // the file name of the row under way
};

// How one row came out.
struct RowRestored {
    FoundRow row;
    bool done = false;
    QString fromName = {};   // the store it came from
    QStringList files = {};  // the files that came back, each with where it went when beside a local file
    QString why = {};        // why it did not come back, or what a store that did not serve said
};

struct RestoreOutcome {
    enum class End { Finished, Stopped, Failed };
    End end = End::Failed;
    QString failure;     // why it could not run
    QString reportPath;  // the report, once written
    QList<RowRestored> rows;
    qint64 bytes = 0;

    int Restored() const;
    int NotRestored() const { return int(rows.size()) - Restored(); }
    bool AllRestored() const { return end == End::Finished && !rows.isEmpty() && NotRestored() == 0; }
};

// One restore of chosen rows into a folder, beside the service and without touching its
// work: the rows' records, the direction and the business database stay as they are.
//
//   lock (one restore at a time) -> the target folder checked (the backup folder, the
//   restore folder or below either) and made -> the stores not asked yet asked which files
//   they hold -> per row: the chosen store, else the stores holding the row's own file with
//   the complete ones first, each tried in turn until one serves: every file it holds
//   downloaded under a name of the program's own and put in place with PlaceRestoredFile
//   (nothing replaced) -> a report line -> the report under its name
//
// A stop ends the download under way (its temporary file removed by the store); the rows
// not brought back are reported so.
class RestoreRun {
public:
    RestoreRun(RestoreWorld world, RestoreRequest request);
    ~RestoreRun();

    // On the thread the run is to use. Progress after every row and as bytes come in.
    RestoreOutcome Run(const std::function<void(const RestoreProgress&)>& onProgress = {});
    // Any thread.
    void RequestStop();
    bool StopAsked() const { return stop_.load(); }

    static QString LockPath(const QString& programFolder);

private:
    struct Attempt {
        bool done = false;
        QStringList files;
        QString why;
    };

    RestoreOutcome RunLocked();
    void AskHoldings();
    RowRestored RestoreRow(const FoundRow& row);
    QList<StoreKind> Candidates(const FoundRow& row, QString& why) const;
    Attempt Download(StoreKind kind, const FoundRow& row);
    StoreDriver& Driver(StoreKind kind);
    void Report(RestoreReport& report, const RowRestored& row, RestoreOutcome& outcome);
    void ShowProgress(const QString& current);

    RestoreWorld world_;
    RestoreRequest request_;
    QString target_;
    std::atomic<bool> stop_{false};
    std::mutex runningMutex_;
    StoreDriver* runningDriver_ = nullptr;
    std::unique_ptr<StoreHoldings> holdings_;
    std::map<StoreKind, std::unique_ptr<StoreDriver>> drivers_;
    RestoreSink sink_;
    SystemClock clock_;
    std::function<void(const RestoreProgress&)> onProgress_;
    qint64 rowsDone_ = 0;
    QString current_;
};
