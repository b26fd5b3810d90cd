#pragma once

// What differs by system in reaching SQL Server through ODBC.
namespace platform {

// The ODBC driver used when setup.ini names none: "SQL Server" on Windows, "FreeTDS" on Linux.
const char* DefaultOdbcDriver();

// Whether a definition's Windows login (OSAuthent) can be used: FreeTDS on Linux has none,
// so the definition's user name and password are used there.
bool HasOsAuthentication();

}  // namespace platform
