#pragma once

#include <QString>

// The three remote stores, in the order the row dispatcher calls them.
enum class StoreKind { Baidu = 0, Ftp = 1, Dingtalk = 2 };

namespace StoreMode {
constexpr int kVerification = 0;  // the storage dialog's check with a generated test file
constexpr int kTransfer = 1;      // the files of the current row
}  // namespace StoreMode

// What every store driver offers the service (RunBaiduStore, RunFtpStore, RunDingtalkStore).
// Run() returns empty when every entry of the file list succeeded, else one message per
// failed entry; it reads its inputs from the service (direction, file list, folders, its
// settings, row ids, abort and verification flags) and sets its elapsed text.
class StoreDriver {
public:
    virtual ~StoreDriver() = default;
    virtual QString Run(int mode) = 0;

    // Called by the stop check on another thread: make the running transfer end soon.
    // Only flags may be touched here; the driver's own thread drops its connections.
    virtual void RequestDisconnect() {}
    // Called by the stop check on the driver's own thread when its run ends.
    virtual void DisconnectNow() {}
};
