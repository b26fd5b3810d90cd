#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Calls back on the GUI thread when the session ends or the process is asked to end: the
// application about to quit without the exit command (Windows sends it on WM_ENDSESSION and
// ends the process right after; X11 when the session manager says the session dies) and, on
// Linux, SIGTERM, SIGINT and SIGHUP (read from the signal pipe of the platform layer). Create
// it after the application object.
//
// The window system's commit-data request (log off, shut down asked for) is no end: another
// program or the user may still cancel it, and the backups go on when they do. Nothing the
// program keeps needs saving there (every file is replaced whole, every row update is one
// statement).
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
