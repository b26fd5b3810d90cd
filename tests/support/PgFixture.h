#pragma once

// PostgreSQL through ODBC ("PostgreSQL Unicode") on 127.0.0.1 for tests that need a business
// database. The server comes from tests/peers/postgres.sh and these variables:
//   YINGCE_PG_HOST, YINGCE_PG_PORT, YINGCE_PG_USER, YINGCE_PG_PASSWORD
// Without them a PgTest is skipped, unless YINGCE_REQUIRE_PEERS=1, where it fails.
//
// Typical use:
//   class MyTest : public PgTest {};
//   TEST_F(MyTest, Something) {
//       const QString db = CreateAccountSetDb({{.picfileid = 5, .snd_times = 4}, {.picfileid = 7}});
//       manager.AddDefinition("acct", AccountSetDefinition(db));
//       ...
//       EXPECT_EQ(ReadPicRow(db, 7).snd_state, 1);
//   }
// Every database a test creates is dropped when it ends.

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "config/SetupSettings.h"

struct PgSettings {
    QString host;
    QString port;
    QString user;
    QString password;
    QString Server() const { return host + u',' + port; }  // as SQL Server writes "host,port"
};

// The variables above, or nothing when one is missing.
std::optional<PgSettings> PgSettingsFromEnvironment();

// One row of aa_picfile. Dates are texts "yyyy-mm-dd hh:mm:ss", empty for NULL.
struct PicRow {
    int picfileid = 0;
    QString filename{};
    QString username{};
    int snd_state = 0;
    int snd_times = 0;
    QString snd_date{};
    QString snd_b_n_fs_id{};
    int rcv_state = 0;
    int rcv_times = 0;
    QString rcv_date{};
};

// One row of xt_sysinfo. Server, user and password default to the test server's login.
struct AccountSetRow {
    int sysinfoid = 0;
    QString accountname{};
    QString databasename{};
    int useflag = 0;
    QString srvname{};
    QString srvuser{};
    QString srvpwd{};
};

class PgTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const PgSettings& Pg() const { return pg_; }
    // setup.ini values for the tests: the psqlODBC driver.
    SetupSettings OdbcSetup() const;
    // A kind-1 definition parameter list (as the data module builds it) for one test database.
    QStringList AccountSetDefinition(const QString& database) const;

    // Creates an empty database with a unique name; dropped when the test ends.
    QString CreateDatabase(const QString& tag = QStringLiteral("db"));
    // A database with aa_picfile holding the rows.
    QString CreateAccountSetDb(const QList<PicRow>& rows = {});
    void InsertPicRows(const QString& database, const QList<PicRow>& rows);
    // A system database with xt_sysinfo and xt_userinfo (user names get ids 1, 2, ... in order).
    QString CreateSystemDb(const QList<AccountSetRow>& accountSets, const QStringList& userNames = {});

    // Runs statements on a database as the test role. Fails the test on an error.
    void Exec(const QString& database, const QString& sql);
    QVariant QueryValue(const QString& database, const QString& sql);
    PicRow ReadPicRow(const QString& database, int picfileid);
    void DropDatabase(const QString& database);
    // Ends every other session on the database, as a server restart would.
    void TerminateSessions(const QString& database);

private:
    QStringList AdminParams(const QString& database) const;

    PgSettings pg_;
    QStringList created_;
};
