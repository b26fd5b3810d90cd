#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "config/ServiceSettings.h"
#include "transfer/StoreDriver.h"

class Clock;
class UiSink;
struct SetupSettings;

// One run of a store driver: everything it is given and everything it gives back. The
// worker builds one per store and row; the storage dialog builds one per verification from
// its own settings, so a driver never reads or writes the worker's state.
//
//   inputs:  mode, direction, file list, backup and restore folders, the store's settings,
//            row id and row remote id, program folder and customer name, the stop query,
//            where progress and error records go
//   outputs: messages (empty = every entry succeeded), entries missing on this store,
//            new remote ids, elapsed text, whether the run ended because of a stop
struct StoreRun {
    StoreRun(ServiceSettings& settings, const SetupSettings& setup, UiSink& sink, Clock& clock)
        : settings(settings), setup(setup), sink(sink), clock(clock) {}

    // --- inputs
    int mode = StoreMode::kTransfer;
    bool backup = true;  // else restore
    // Transfer: the row's names (the file and its variants). Verification: replaced by the
    // full path of the generated test file.
    QStringList fileList;
    QString bakPath;      // ends with a separator; joined to an entry as it is
    QString restorePath;  // likewise
    qint32 rowId = -1;
    QString rowRemoteId;  // snd_b_n_fs_id of the row (restore)
    QString programFolder;
    QString customerName;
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

    // --- outputs
    QString messages;  // one "序号..." message per failed entry, or the run's one failure
    int missing = 0;   // restore: entries this store does not have
    bool mainMissing = false;  // restore: the first entry, the picture itself, is among them
    // Set by a store that produces remote ids (the netdisk's file ids, joined by ","); left
    // unset by the others, so the row keeps what it had.
    std::optional<QString> newRemoteId;
    QString elapsedText;   // "耗时：..." when the entries were handled
    bool stopped = false;  // the run ended because a stop was asked for

    bool StopAsked() const { return stopAsked(); }
    void AppendRemoteId(const QString& id) {
        QString& list = newRemoteId.emplace(newRemoteId.value_or(QString()));
        list = list.isEmpty() ? id : list + QLatin1Char(',') + id;
    }
};
