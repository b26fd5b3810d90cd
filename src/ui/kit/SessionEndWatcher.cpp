#include "ui/kit/SessionEndWatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include "platform/termination_signals.h"

SessionEndWatcher::SessionEndWatcher(std::function<void()> onEnd) : onEnd_(std::move(onEnd)) {
    fd_ = platform::WatchTerminationSignals();
    if (fd_ >= 0) {
        platform::TakeTerminationRequests(fd_);  // left over from an earlier watcher
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &SessionEndWatcher::SignalArrived);
    }
    // Also emitted after the exit command's own quit: the exit under way then ignores it.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { End(); });
}

SessionEndWatcher::~SessionEndWatcher() = default;

void SessionEndWatcher::SignalArrived() {
    if (platform::TakeTerminationRequests(fd_) > 0) End();
}

// One end per process: a second signal while the exit runs changes nothing.
void SessionEndWatcher::End() {
    if (requested_) return;
    requested_ = true;
    if (onEnd_) onEnd_();
}
