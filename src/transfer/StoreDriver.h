#pragma once

#include <QString>

// The three remote stores, in the order the row dispatcher calls them.
enum class StoreKind { Baidu = 0, Ftp = 1, Dingtalk = 2 };

enum class StoreMode {
    Probe = 0,     // the storage dialog's check of a store with a generated test file
    Transfer = 1,  // the files of the current row
};

struct StoreRun;

// What every store driver offers (RunBaiduStore, RunFtpStore, RunDingtalkStore): one run
// over the file list of a StoreRun, which holds all its inputs and receives its outputs.
class StoreDriver {
public:
    virtual ~StoreDriver() = default;
    virtual void Run(StoreRun& run) = 0;

    // Called by the service's stop on another thread: make a running request end soon.
    // Only flags are touched here; the driver's own thread drops its connections.
    virtual void RequestDisconnect() {}

    // On the thread of the runs, between them: a driver that keeps its session (a login, its
    // connections) from one run to the next ends it once it has been idle for longer than
    // its own limit (nowMs on the runs' clock), or at once when the worker ends.
    virtual void EndIdleSession(qint64 /*nowMs*/) {}
    virtual void EndSession() {}
};
