#pragma once

#include <QObject>
#include <QThread>
#include <atomic>

#include "ui/GuiCall.h"

// The synchronous hand-over of the main window: background threads run their window work
// on the GUI thread and wait for it (Qt::BlockingQueuedConnection); a caller already on the
// GUI thread runs it at once. An exception thrown by the work reaches the caller.
//
// After Close() the work is dropped: a background thread that still calls in (a worker that
// outlived the exit wait) returns at once instead of waiting for an event loop that has
// ended. Calls already queued are delivered to a drain thread that drops them too.
class GuiHandOver : public QObject {
public:
    GuiHandOver() = default;  // on the GUI thread
    ~GuiHandOver() override;
    GuiHandOver(const GuiHandOver&) = delete;
    GuiHandOver& operator=(const GuiHandOver&) = delete;

    template <typename F>
    void Run(F&& f);

    // GUI thread only.
    void Close();
    bool IsClosed() const { return closed_.load(); }

private:
    QThread drain_;
    std::atomic<bool> closed_{false};
};

template <typename F>
void GuiHandOver::Run(F&& f) {
    if (closed_) return;
    // Until Close() the object lives on the GUI thread; a call queued before it ran is
    // dropped on the drain thread.
    RunOnThreadOf(this, [&] {
        if (!closed_) f();
    });
}
