/*
 * Windows answers: the "SQL Server" driver, with operating system login available.
 */
#include "platform/database_defaults.h"

namespace platform {

const char* DefaultOdbcDriver() { return "SQL Server"; }

bool HasOsAuthentication() { return true; }

}  // namespace platform
