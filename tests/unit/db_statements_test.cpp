#include <gtest/gtest.h>

#include <QDir>

#include "db/DataModule.h"
#include "db/PicFileQueue.h"

namespace {

TEST(PendingRowSelect, SqlServerTextsAreTheFixedOnes) {
    EXPECT_EQ(PendingRowSelectSql(true, true),
              QStringLiteral("select top 1 filename,username,picfileid from aa_picfile where snd_state=0 and "
                             "snd_times<4 order by picfileid asc"));
    EXPECT_EQ(PendingRowSelectSql(false, true),
              QStringLiteral("select top 1 filename,username,picfileid,snd_b_n_fs_id from aa_picfile where "
                             "rcv_state=0 and rcv_times<4 order by picfileid asc"));
}

TEST(PendingRowSelect, OtherEnginesTakeLimitInsteadOfTop) {
    EXPECT_EQ(PendingRowSelectSql(true, false),
              QStringLiteral("select filename,username,picfileid from aa_picfile where snd_state=0 and "
                             "snd_times<4 order by picfileid asc limit 1"));
    EXPECT_EQ(PendingRowSelectSql(false, false),
              QStringLiteral("select filename,username,picfileid,snd_b_n_fs_id from aa_picfile where "
                             "rcv_state=0 and rcv_times<4 order by picfileid asc limit 1"));
}

const QStringList kPoolParams{QStringLiteral("POOL_CleanupTimeout=36000"), QStringLiteral("POOL_ExpireTimeout=600000"),
                              QStringLiteral("POOL_MaximumItems=1000"), QStringLiteral("Pooled=True"),
                              QStringLiteral("OSAuthent=true")};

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
