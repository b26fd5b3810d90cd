/*
 * Reads the dead-connection flag and sets the statement timeout through ODBC attributes. The
 * driver's diagnostics are not fetched, so callers learn of a failure only as false.
 */
#include "platform/odbc_connection.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: the ODBC headers need its types.
#include <sql.h>
#include <sqlext.h>

namespace platform {

bool IsOdbcConnectionDead(void* connectionHandle) {
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN result =
        SQLGetConnectAttr(static_cast<SQLHDBC>(connectionHandle), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return SQL_SUCCEEDED(result) && dead == SQL_CD_TRUE;
}

bool SetOdbcQueryTimeout(void* statementHandle, int seconds) {
    // An integer attribute travels in the pointer argument itself, not as an address;
    // SQL_IS_UINTEGER says so.
    const SQLRETURN result =
        SQLSetStmtAttr(static_cast<SQLHSTMT>(statementHandle), SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), SQL_IS_UINTEGER);
    return SQL_SUCCEEDED(result);
}

}  // namespace platform
