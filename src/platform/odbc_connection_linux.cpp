/*
 * Reads the driver's dead-connection flag; a failed query gives false, so false does not prove the
 * connection is alive.
 */
#include "platform/odbc_connection.h"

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
