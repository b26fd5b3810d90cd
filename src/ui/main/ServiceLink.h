#pragma once

#include <memory>

class BackupVerifier;
class ClockRefreshes;
class DbLogins;
class PictureRestorer;
class RowResets;
class StorageAccess;
class UpdateChecks;

// What the main window asks of the transfer service, whether it runs in this process
// (InProcessLink, the desktop form) or is the system's service the window attaches to
// (AttachedLink). Called on the window thread; nothing here waits on a service without a bound.
class ServiceLink {
public:
    virtual ~ServiceLink() = default;

    // The transfers run (as last told, for an attached window).
    virtual bool TransfersOn() const = 0;
    // The switch: asks for the transfers on or off and returns at once; the switch's caption
    // follows when the service has done it.
    virtual void RequestTransfers(bool on) = 0;
    // The window's first showing.
    virtual void Begin() = 0;
    // The exit (exit thread or session end): what must end with the window.
    virtual void Exit() = 0;
    // A worker of this process was asked to stop and has not ended yet.
    virtual bool WorkerStillEnding() const = 0;
    // The window is a view of the system's service, which owns the work.
    virtual bool AttachedToService() const = 0;
    // The reset dialog's account sets and reset through this link; empty: the window's own.
    virtual std::shared_ptr<RowResets> Resets() { return nullptr; }
    // The verification dialog's work through this link; empty: the window's own.
    virtual std::shared_ptr<BackupVerifier> Verifier() { return nullptr; }
    // The restore dialog's work through this link; empty: the window's own.
    virtual std::shared_ptr<PictureRestorer> Restorer() { return nullptr; }
    // The storage dialog's settings, save and verification through this link; empty: the window's own.
    virtual std::shared_ptr<StorageAccess> Storage() { return nullptr; }
    // The database dialog's login through this link; empty: the window's own.
    virtual std::shared_ptr<DbLogins> DatabaseLogins() { return nullptr; }
    // 刷新电脑时间 through this link; empty: this process sets the clock.
    virtual std::shared_ptr<ClockRefreshes> ClockRefresh() { return nullptr; }
    // 在线升级's check through this link; empty: this process asks the update server.
    virtual std::shared_ptr<UpdateChecks> Updates() { return nullptr; }
};
