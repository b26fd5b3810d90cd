#pragma once

#include <QString>
#include <atomic>
#include <functional>

class Clock;

// Where the service finds its files: the data folder (config.ini, srvdbcfg.db, logs, parts),
// the folder of setup.ini and the runtime folder (lock, status.json).
struct ServicePlaces {
    QString programFolder;
    QString setupFolder;
    QString runtimeFolder;
};

// `YingceHelper --service`: the transfer service with no window and no display. It takes the
// service's lock, starts from the saved database login (retrying every 60 s of the clock while
// none works, and saying so in the log, the system's log and the status file; at once when a
// window saved a new one), runs the transfers unless the switch was last put off, keeps
// status.json up to date, and on Stop ends within the exit bound.
class ServiceRole {
public:
    ServiceRole(ServicePlaces places, Clock& clock);

    // Until Stop; the exit code (0 after a stop, 1 when the service could not start).
    int Run();
    // Any thread; Run returns within the exit bound.
    void Stop();

    static bool Requested(int argc, char** argv);

private:
    // Waits up to ms of the clock, in short steps, or until `woken` holds; false once a stop
    // was asked for.
    bool Wait(int ms, const std::function<bool()>& woken = {});

    ServicePlaces places_;
    Clock& clock_;
    std::atomic<bool> stopping_{false};
};

// The process entry of the role: the places of this installation, the system's service host.
int RunServiceRole(int argc, char** argv);
