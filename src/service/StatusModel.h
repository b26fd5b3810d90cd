#pragma once

#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>

#include "transfer/UiSink.h"

class LogWriter;

// What an entry takes from the service at the moment it is added: the direction and the
// current account set and row, as they are then (empty before the first pick).
struct EntryContext {
    int M_flag0 = 1;
    int accountSetId = 0;
    QString accountSetName;
    QString customName;
    QString fileName;
};

// The model of the transfer status display: builds transfer-list entries, counts them,
// writes their log records and hands entries and status-bar texts to the window.
// Any thread may call it; the sink waits for the window thread.
class StatusModel {
public:
    using ContextProvider = std::function<EntryContext()>;
    using NowFunction = std::function<QDateTime()>;

    StatusModel(UiSink& sink, const LogWriter& log, ContextProvider context, NowFunction now = {});

    // Adds an entry of the given kind to the transfer list and writes its log record to
    // "BakLog" (backup) or "RestoreLog" (restore). A failure is written to the error log
    // with "Lv_10000"; the caller never sees it.
    void StatusEntry(EntryKind kind, const QString& text);
    // The same with the category and names given rather than the service's current ones
    // (an entry that is not about the row being served).
    void StatusEntry(EntryKind kind, const QString& text, const EntryContext& context);

    // Entries added so far: the number the newest one carries. The list shows only the
    // newest of them; their log records are all written.
    int EntryCount() const { return count_.load(); }

    // Status bar panel 2 and 3: "账套：" + current account set, "状态：" + service status.
    void ShowStatusPanels(const QString& serviceStatus);
    // Status bar panel 3 while the worker runs: "状态：" + status + "[运行中" + marks + "]".
    void ShowRunningStatus(const QString& serviceStatus, const QString& marks);

    // "已启动服务" or "已停止服务", as the service switch last set it.
    static QString ServiceStatusText(bool started);

    // The entry as shown, with the given count; pure.
    static ListEntry BuildEntry(EntryKind kind, const QString& text, int count, const EntryContext& context,
                                const QDateTime& at);
    // The log record of an entry: seven labelled fields, TAB separated, CR LF at the end.
    static QString LogRecord(const ListEntry& entry);

private:
    void AddEntry(EntryKind kind, const QString& text, const EntryContext& context);
    template <typename Work>
    void Guarded(const EntryContext& context, Work work);

    UiSink& sink_;
    const LogWriter& log_;
    ContextProvider context_;
    NowFunction now_;
    // Every entry takes its number here, so numbers are unique and gap-free whichever
    // threads add them, also once the window's list lets the oldest entries go.
    std::atomic<int> count_{0};
};
