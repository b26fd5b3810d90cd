/*
 * Linux answers: the FreeTDS driver, and no operating system login.
 */
#include "platform/database_defaults.h"

namespace platform {

const char* DefaultOdbcDriver() { return "FreeTDS"; }

bool HasOsAuthentication() { return false; }

}  // namespace platform
