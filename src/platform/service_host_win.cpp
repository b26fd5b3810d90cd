#include "platform/service_host.h"

#include "platform/system_log.h"

namespace platform {

// The Service Control Manager's side is not built in this source yet: the service role
// refuses to run rather than run outside the SCM's control.
int RunAsService(const std::string& name, const ServiceCalls& /*calls*/) {
    WriteSystemLog(SystemLogLevel::Error, name + ": the Windows service host is not built");
    return 1;
}

}  // namespace platform
