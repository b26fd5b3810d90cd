#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <type_traits>

#include "ui/kit/GuiCall.h"

// The synchronous hand-over of a window: background threads run their window work
// on the GUI thread and wait for it (Qt::BlockingQueuedConnection); a caller already on the
// GUI thread runs it at once. An exception thrown by the work reaches the caller.
//
// After Close() the work is dropped: a background thread that still calls in (a worker that
// outlived the exit wait) returns at once instead of waiting for an event loop that has
// ended. Calls already queued are delivered to a drain thread that drops them too.
class GuiHandOver : public QObject {
public:
    static inline const QString kWindowClosedText = QStringLiteral("窗口已关闭");

    GuiHandOver() = default;  // on the GUI thread
    ~GuiHandOver() override;
    GuiHandOver(const GuiHandOver&) = delete;
    GuiHandOver& operator=(const GuiHandOver&) = delete;

    template <typename F>
    auto Run(F&& f) -> std::invoke_result_t<F&>;

    // GUI thread only.
    void Close();
    bool IsClosed() const { return closed_.load(); }
    // The other hand-over (a dialog's) closes when this one does; at once if this one is
    // closed already. One that is destroyed first is forgotten.
    void CloseAlong(GuiHandOver* other);

private:
    QThread drain_;
    QList<QPointer<GuiHandOver>> along_;
    std::atomic<bool> closed_{false};
};

// Work that returns a value cannot be dropped silently: once closed, its caller gets an
// AppError instead of a result.
template <typename F>
auto GuiHandOver::Run(F&& f) -> std::invoke_result_t<F&> {
    using Result = std::invoke_result_t<F&>;
    // Until Close() the object lives on the GUI thread; a call queued before it ran is
    // dropped on the drain thread.
    if constexpr (std::is_void_v<Result>) {
        if (closed_) return;
        RunOnThreadOf(this, [&] {
            if (!closed_) f();
        });
    } else {
        if (closed_) throw AppError(kWindowClosedText);
        return RunOnThreadOf(this, [&]() -> Result {
            if (closed_) throw AppError(kWindowClosedText);
            return f();
        });
    }
}
