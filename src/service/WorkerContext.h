#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

#include "config/ServiceSettings.h"
#include "db/QueueRow.h"

class AtomicWorkerState;
class BandwidthBudget;
class BandwidthSchedule;
class Clock;
class CurrentRow;
class DriverSlots;
class GiveUpNotices;
class LogWriter;
class RowQueue;
class ServiceObserver;
class StatusModel;
class UiSink;
class WorkQueue;
class WriteBacks;
struct EntryContext;
struct SetupSettings;

// The row the worker has in hand (worker thread only).
struct RowInHand {
    qint32 rowId = -1;  // picfileid; -1 while no row is handled
    qint32 accountSetId = 0;
    QString fileName;      // filename of the row: the name its variants are made from
    QStringList fileList;  // the row's names handed to the stores
    QString rowRemoteId;   // snd_b_n_fs_id of the row, restore only
    QString newRemoteId;   // Baidu file ids of a backup, joined by ","
};

// Everything the worker, its pick and the row dispatcher work with, handed over by the
// service when it starts the worker, so none of them reaches back into the service.
struct WorkerContext {
    // The settings as last loaded when the worker started. The stores write what they learn
    // (tokens, ids) into them and into config.ini; loading the settings again makes a new
    // snapshot and leaves a worker that is still ending with its own.
    std::shared_ptr<ServiceSettings> settings;
    const SetupSettings& setup;
    RowQueue& queue;
    WorkQueue& rows;  // the pending rows and their outcomes: the worker's only door to them
    DriverSlots& drivers;
    StatusModel& status;
    GiveUpNotices& notices;
    ServiceObserver& observer;  // the notices beyond the window
    UiSink& sink;
    Clock& clock;
    const LogWriter& log;
    AtomicWorkerState& state;                 // the worker's cycle; its stop is what the stores poll
    CurrentRow& shown;                        // the names the entries and the status bar show
    const std::atomic<bool>& serviceStarted;  // as the switch last set it
    QString programFolder;
    QString customerName;
    // The worker's memory of rows whose outcome the database refused; set by the worker.
    WriteBacks* writeBacks = nullptr;
    // The bandwidth timetable, read again at every tick of the 60-second clock (null: none),
    // and the budget the store runs draw from (null: no limit).
    BandwidthSchedule* bandwidth = nullptr;
    BandwidthBudget* budget = nullptr;

    const ServiceSettings& Settings() const { return *settings; }
    bool Backup() const { return settings->IsBackup(); }

    // Error record with the current account set's id (a = 0, c = -1).
    void WriteErrorLog(const QString& locationCode, const QString& message) const;
    // Runs the work; an error escaping it becomes a "Srv_10002" record.
    void RunLogged(const std::function<void()>& work) const;
    // Status bar panels 2 and 3: the current account set and the service status text.
    void ShowStatusPanels() const;
    // Status bar panel 3 with the activity marks of the running worker.
    void ShowRunningStatus(const QString& marks) const;
    // The outcome of the row in hand written, in the direction of the settings; a backup success
    // writes the new remote id. A row given up by it is counted and told, with why (empty:
    // its files are missing). Whether the row was written: a refused write is the row's
    // failure, shown, and written again at the ticks (WriteBacks), with writtenText as its
    // entry once it is.
    bool RecordRow(Outcome outcome, const RowInHand& row, const QString& writtenText = {},
                   const QString& why = {}) const;
    // The direction, the current account set and row as the entries show them now.
    EntryContext CurrentEntry() const;
    // A row given up, told beyond the window; why empty: its files are missing.
    void TellGivenUp(const EntryContext& entry, bool backup, const QString& why) const;
};

// Runs the work and hands an error escaping it, as text, to the writer: the threads of the
// service survive a failed display or database call.
void RunLogged(const std::function<void()>& work, const std::function<void(const QString&)>& writeError);
