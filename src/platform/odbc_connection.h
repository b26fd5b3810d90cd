#pragma once

// The ODBC driver manager of the system (Windows odbc32, Linux unixODBC).
namespace platform {

// Asks the driver whether it knows the connection (an ODBC connection handle, SQLHDBC) to be
// dead (SQL_ATTR_CONNECTION_DEAD). The driver answers from what it saw on its last call, so
// this costs no round trip. False when the driver cannot tell.
bool IsOdbcConnectionDead(void* connectionHandle);

// Sets how long the driver lets one statement (an ODBC statement handle, SQLHSTMT) run before
// it cancels it (SQL_ATTR_QUERY_TIMEOUT, seconds). False when the driver refuses.
bool SetOdbcQueryTimeout(void* statementHandle, int seconds);

}  // namespace platform
