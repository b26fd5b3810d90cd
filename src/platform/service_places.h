#pragma once

#include <memory>
#include <string>

namespace platform {

// Where the service keeps what lives only while it runs: its single-instance lock and
// status.json (and the attach channel's socket on Linux). YINGCE_RUNTIME_DIR when set (the
// tests), else /run/yingce-helper (the unit's RuntimeDirectory) on Linux and
// %ProgramData%\澄枫映册助手\run on Windows. UTF-8.
std::string ServiceRuntimeFolder();

// Whether this machine has the service installed: YINGCE_SERVICE_INSTALLED=0/1 when set (the
// tests), else Linux: the unit file yingce-helper.service in /lib/systemd/system or
// /etc/systemd/system; Windows: the service YingceHelper is registered.
bool ServiceInstalled();

// The local group whose members administer the service through its windows' channel: Linux
// yingce-helper (the package makes it), Windows YingceHelperAdmins (the installer makes it).
std::string ServiceAdminGroup();

// The service's single-instance lock, held while the returned token lives.
class ServiceLock {
public:
    virtual ~ServiceLock() = default;
};

// Takes the lock file `service.lock` in the runtime folder (UTF-8). The folder is the
// service's own: a file there that is not this account's, or not a plain file, is removed and
// made anew, so nobody but another running service stops a start. Null when another running
// service holds the lock; why holds the reason then, or why the lock could not be made.
std::unique_ptr<ServiceLock> AcquireServiceLock(const std::string& runtimeFolder, std::string& why);

// What a reader of status.json (any account) can tell of the process that wrote it.
enum class ServiceProcess {
    Running,  // the process runs and is this program
    Gone,     // no such process, another program under its id, or its lock is free
};
// The process `pid` named by the status file in the runtime folder.
ServiceProcess CheckServiceProcess(long pid, const std::string& runtimeFolder);

// This process's id.
long CurrentProcessId();

}  // namespace platform
