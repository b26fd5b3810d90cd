#pragma once

#include <functional>
#include <string>

namespace platform {
struct ServiceCalls {
    std::function<int()> run;    // the service's work; returns the exit code when it has ended
    std::function<void()> stop;  // asks run() to end (called from another thread: SCM control / signal)
};
// Runs the calls as the system's service `name` (UTF-8): Windows under the Service Control
// Manager (StartServiceCtrlDispatcherW; START_PENDING, RUNNING, STOP_PENDING with wait hints,
// STOPPED with the exit code; SERVICE_CONTROL_STOP and _SHUTDOWN call stop), Linux in the
// foreground as systemd starts it (SIGTERM, SIGINT call stop). Returns the exit code.
int RunAsService(const std::string& name, const ServiceCalls& calls);
}  // namespace platform
