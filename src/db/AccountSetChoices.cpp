/*
 * Opens a SQL Server connection just for one query and turns each row of xt_sysinfo whose useflag
 * is 0 into a choice of id and name.
 */
#include "db/AccountSetChoices.h"

#include <QSqlQuery>

#include "base/ProcessValues.h"
#include "db/DirectConnection.h"
#include "db/SqlRun.h"

QList<AccountSetChoice> ReadAccountSetChoices(const DatabaseSettings& db, const OdbcOptions& odbc) {
    // Declared before the query, so it is destroyed after it: the query must not outlive the
    // connection it reads from.
    const DirectConnection connection(
        {QStringLiteral("DriverID=MSSQL"), QStringLiteral("Server=") + db.server,
         QStringLiteral("Database=") + db.database, QStringLiteral("User_Name=") + db.user,
         QStringLiteral("Password=") + db.password, QStringLiteral("CharacterSet=UTF8")},
        odbc);
    QList<AccountSetChoice> choices;
    QSqlQuery query =
        RunSql(connection.Database(), QStringLiteral("select sysinfoid,accountname from xt_sysinfo where useflag=0 "
                                                     "order by sysinfoid"));
    while (query.next()) choices.append({query.value(0).toInt(), query.value(1).toString()});
    return choices;
}
