#pragma once

// The ODBC driver manager of the system (Windows odbc32, Linux unixODBC).
namespace platform {

// Asks the driver whether it knows the connection (an ODBC connection handle, SQLHDBC) to be
// dead (SQL_ATTR_CONNECTION_DEAD). The driver answers from what it saw on its last call, so
// this costs no round trip. False when the driver cannot tell.
bool IsOdbcConnectionDead(void* connectionHandle);

}  // namespace platform
