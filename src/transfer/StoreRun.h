#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "config/ServiceSettings.h"
#include "transfer/StoreDriver.h"
#include "transfer/StoreResult.h"

class BandwidthBudget;
class Clock;
class UiSink;
struct SetupSettings;

// One run of a store driver: everything it is given and everything it gives back. The
// worker builds one per store and row; the storage dialog builds one per probe from
// its own settings, so a driver never reads or writes the worker's state.
//
//   inputs:  mode, direction, file list, backup and restore folders, the store's settings,
//            row id and row remote id, program folder and customer name, the stop query,
//            where progress and error records go
//   outputs: the typed result (each entry's outcome, a failure of the run as a whole, new
//            remote ids, elapsed text)
struct StoreRun {
    StoreRun(ServiceSettings& settings, const SetupSettings& setup, UiSink& sink, Clock& clock)
        : settings(settings), setup(setup), sink(sink), clock(clock) {}

    // --- inputs
    StoreMode mode = StoreMode::Transfer;
    bool backup = true;  // else restore
    // Transfer: the row's names (the file and its variants). Probe: replaced by the
    // full path of the generated test file.
    QStringList fileList;
    QString bakPath;      // ends with a separator; joined to an entry as it is
    QString restorePath;  // likewise
    qint32 rowId = -1;
    QString rowRemoteId;  // snd_b_n_fs_id of the row (restore)
    QString programFolder;
    QString customerName;
    // The item number ("序号") of each entry of the file list when it is part of a longer list
    // (a store sending a row's files on several connections); empty: its position from 1.
    QList<int> entryNumbers;
    // The store's own settings; learned values (tokens, ids) are written back here and to
    // config.ini in the program folder.
    ServiceSettings& settings;
    const SetupSettings& setup;
    UiSink& sink;
    Clock& clock;
    // Whether the run must end now (the service is stopping). Polled between entries and
    // by the progress callbacks of the running transfer; any thread may make it true.
    std::function<bool()> stopAsked = [] { return false; };
    // An error record: location code and message (the account set is the caller's).
    std::function<void(const QString&, const QString&)> writeErrorLog = [](const QString&, const QString&) {};
    // The bandwidth budget shared by every transfer of the process (null: no limit).
    BandwidthBudget* budget = nullptr;
    // Appended to the name of every part folder the run cuts parts into: a run beside another
    // of the same store on a driver of its own (a row in flight beside others) never cuts into
    // the other's part files.
    QString partFolderSuffix;

    // --- outputs
    StoreResult result;

    bool StopAsked() const { return stopAsked(); }
};
