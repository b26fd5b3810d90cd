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

}  // namespace platform
