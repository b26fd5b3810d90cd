#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <mutex>

#include "transfer/StoreDriver.h"
#include "transfer/UiSink.h"

// The one progress panel shared by the stores of a row that run at the same time. The panel
// begins once for all their files and ends once they are all done; its caption names every
// store still at work with the file it is on ("[百度网盘备份中...]a.jpg [ftp服务器备份中...]l_a.jpg");
// the part counter, gauge and speed show the store that reported last. Each store gets a
// sink of its own (SinkOf) that passes everything else on to the window as it is. Any thread.
class ParallelStorePanel {
public:
    // files: the row's file list, the same for every store; direction: "备份中...]" or "恢复中...]".
    ParallelStorePanel(UiSink& sink, QStringList files, QString direction);
    ~ParallelStorePanel();
    ParallelStorePanel(const ParallelStorePanel&) = delete;
    ParallelStorePanel& operator=(const ParallelStorePanel&) = delete;

    // Before the stores start: the caption with each of them and the panel for all their files.
    void Begin(const QList<StoreKind>& kinds);
    UiSink& SinkOf(StoreKind kind);
    // The store is done: it leaves the caption.
    void Done(StoreKind kind);
    void End();

private:
    class StoreSink;
    friend class StoreSink;

    void Step(StoreKind kind);
    void ShowCaption();  // under the lock

    UiSink& sink_;
    const QStringList files_;
    const QString direction_;
    std::mutex mutex_;
    std::array<bool, 3> working_{};
    std::array<int, 3> steps_{};  // entries begun, by StoreKind
    std::array<std::unique_ptr<StoreSink>, 3> sinks_;
};
