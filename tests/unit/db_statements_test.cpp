/*
 * Pins down two kinds of text the database layer builds: the statement that picks the next pending
 * row, and the parameter list of a connection. The statement differs by direction and by how the
 * engine limits a result to one row, which SelectsWithTop decides from the engine kind. Both are
 * compared whole, so column order and parameter order count.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "db/ConnectionManager.h"
#include "db/DataModule.h"
#include "db/PicFileQueue.h"

namespace {

// The first argument picks the snd_ columns, the second "top 1". Only the rcv_ form also reads
// snd_b_n_fs_id. Rows come lowest picfileid first, and one whose count has reached 4 is no longer
// picked.
TEST(PendingRowSelect, SqlServerTextsAreTheFixedOnes) {
    EXPECT_EQ(PendingRowSelectSql(true, true),
              QStringLiteral("select top 1 filename,username,picfileid from aa_picfile where snd_state=0 and "
                             "snd_times<4 order by picfileid asc"));
    EXPECT_EQ(PendingRowSelectSql(false, true),
              QStringLiteral("select top 1 filename,username,picfileid,snd_b_n_fs_id from aa_picfile where "
                             "rcv_state=0 and rcv_times<4 order by picfileid asc"));
}

// "limit 1" has to stand after the order by, while "top 1" stands before the columns, so the two
// forms cannot share one suffix.
TEST(PendingRowSelect, OtherEnginesTakeLimitInsteadOfTop) {
    EXPECT_EQ(PendingRowSelectSql(true, false),
              QStringLiteral("select filename,username,picfileid from aa_picfile where snd_state=0 and "
                             "snd_times<4 order by picfileid asc limit 1"));
    EXPECT_EQ(PendingRowSelectSql(false, false),
              QStringLiteral("select filename,username,picfileid,snd_b_n_fs_id from aa_picfile where "
                             "rcv_state=0 and rcv_times<4 order by picfileid asc limit 1"));
}

// The top form is the default: only the engines known to read "limit 1" get it, so an
// engine the driver does not name (a SQL Server behind a generic ODBC driver) keeps "top 1".
TEST(PendingRowSelect, FormByEngine) {
    const std::pair<DbmsKind, bool> cases[] = {
        {DbmsKind::SqlServer, true}, {DbmsKind::PostgreSQL, false}, {DbmsKind::SQLite, false}, {DbmsKind::Other, true}};
    for (const auto& [kind, top] : cases) {
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_EQ(SelectsWithTop(kind), top);
        EXPECT_EQ(PendingRowSelectSql(true, SelectsWithTop(kind)).startsWith(QStringLiteral("select top 1 ")), top);
    }
}

// These entries close the list for both profile kinds, in this order.
const QStringList kPoolParams{QStringLiteral("POOL_CleanupTimeout=36000"), QStringLiteral("POOL_ExpireTimeout=600000"),
                              QStringLiteral("POOL_MaximumItems=1000"), QStringLiteral("Pooled=True"),
                              QStringLiteral("OSAuthent=true")};

// Kind 0 drops the server, user and password it was given. The file name is joined to the folder
// with the platform's own separator, so the expected text must use QDir::separator() too.
TEST(ConnectionDefParams, LocalProfileKindIgnoresLoginAndJoinsTheProgramFolder) {
    const QStringList params = DataModule::ConnectionDefParams(0, QStringLiteral("SQLite"), QStringLiteral("srv"),
                                                               QStringLiteral("srvdbcfg.db"), QStringLiteral("sa"),
                                                               QStringLiteral("pw"), QStringLiteral("/opt/yc"));
    const QStringList expected =
        QStringList{QStringLiteral("DriverID=SQLite"), QStringLiteral("CharacterSet=utf8"),
                    QStringLiteral("Database=/opt/yc") + QDir::separator() + QStringLiteral("srvdbcfg.db")} +
        kPoolParams;
    EXPECT_EQ(params, expected);
}

// Kind 1 leaves the program folder out. The port stays inside the server text after the comma, and
// the password "p;w=}" is entered exactly as given, without quoting.
TEST(ConnectionDefParams, SqlServerKindCarriesTheLoginInOrder) {
    const QStringList params = DataModule::ConnectionDefParams(
        1, QStringLiteral("MSSQL"), QStringLiteral("db.example,1433"), QStringLiteral("KIV51_System"),
        QStringLiteral("sa"), QStringLiteral("p;w=}"), QStringLiteral("/opt/yc"));
    const QStringList expected =
        QStringList{QStringLiteral("DriverID=MSSQL"),         QStringLiteral("CharacterSet=utf8"),
                    QStringLiteral("Server=db.example,1433"), QStringLiteral("Database=KIV51_System"),
                    QStringLiteral("User_Name=sa"),           QStringLiteral("Password=p;w=}")} +
        kPoolParams;
    EXPECT_EQ(params, expected);
}

}  // namespace
