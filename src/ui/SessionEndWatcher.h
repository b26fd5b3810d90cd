#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Calls back on the GUI thread when the session ends or the process is asked to end: the
// window system's commit-data request (log off, shut down) and, on Linux, SIGTERM and SIGINT
// (read from the signal pipe of the platform layer). Create it after the application object.
class SessionEndWatcher : public QObject {
public:
    explicit SessionEndWatcher(std::function<void()> onEnd);
    ~SessionEndWatcher() override;

    bool Requested() const { return requested_; }

private:
    void SignalArrived();
    void End();

    std::function<void()> onEnd_;
    QSocketNotifier* notifier_ = nullptr;
    int fd_ = -1;
    bool requested_ = false;
};
