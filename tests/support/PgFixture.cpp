/*
 * Creates throwaway PostgreSQL databases for tests, fills them with tables and rows, and reads
 * values back. SetUp must run first: it takes the server's address and login from the environment
 * into pg_, which the other methods use. Each Exec, QueryValue or ReadPicRow opens its own
 * connection, so no transaction or session setting carries over between calls. SQL errors and
 * AppErrors from connecting become test failures, and the test goes on. CreateDatabase notes each
 * name in created_, from which TearDown drops what is left.
 */
#include "support/PgFixture.h"

#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include "base/AppError.h"
#include "db/DataModule.h"
#include "db/DbErrorText.h"
#include "db/DirectConnection.h"
#include "support/TestSetup.h"

namespace {

QString Env(const char* name) { return qEnvironmentVariable(name); }

// Makes an SQL text literal by doubling single quotes: O'Neil becomes 'O''Neil'. An empty text
// becomes '', not NULL.
QString Quoted(const QString& text) {
    QString escaped = text;
    escaped.replace(u'\'', QStringLiteral("''"));
    return u'\'' + escaped + u'\'';
}

// PostgreSQL rejects '' as a timestamp, so an empty date has to be written as NULL.
QString DateOrNull(const QString& date) { return date.isEmpty() ? QStringLiteral("NULL") : Quoted(date); }

QString PicRowValues(const PicRow& r) {
    // arg() fills the lowest-numbered marker left, so the calls must keep the column order of the
    // insert in InsertPicRows.
    return QStringLiteral("(%1,%2,%3,%4,%5,%6,%7,%8,%9,%10)")
        .arg(r.picfileid)
        .arg(Quoted(r.filename), Quoted(r.username))
        .arg(r.snd_state)
        .arg(r.snd_times)
        .arg(DateOrNull(r.snd_date), Quoted(r.snd_b_n_fs_id))
        .arg(r.rcv_state)
        .arg(r.rcv_times)
        .arg(DateOrNull(r.rcv_date));
}

}  // namespace

std::optional<PgSettings> PgSettingsFromEnvironment() {
    PgSettings pg{Env("YINGCE_PG_HOST"), Env("YINGCE_PG_PORT"), Env("YINGCE_PG_USER"), Env("YINGCE_PG_PASSWORD")};
    // The password is not checked, so a server that asks for none can be used with that variable
    // unset.
    if (pg.host.isEmpty() || pg.port.isEmpty() || pg.user.isEmpty()) return std::nullopt;
    return pg;
}

void PgTest::SetUp() {
    const std::optional<PgSettings> pg = PgSettingsFromEnvironment();
    if (!pg) {
        // With this variable set to 1, a missing server fails the test, so a run that is meant to
        // cover the database cannot pass by skipping. FAIL() also returns, so the skip below is
        // not reached.
        if (Env("YINGCE_REQUIRE_PEERS") == QStringLiteral("1")) {
            FAIL() << "YINGCE_REQUIRE_PEERS=1 but YINGCE_PG_HOST/PORT/USER/PASSWORD are not set "
                      "(start tests/peers/postgres.sh start and export them)";
        }
        GTEST_SKIP() << "PostgreSQL peer not configured: run tests/peers/postgres.sh start and set "
                        "YINGCE_PG_HOST, YINGCE_PG_PORT, YINGCE_PG_USER, YINGCE_PG_PASSWORD";
    }
    pg_ = *pg;
}

void PgTest::TearDown() {
    // A copy, because DropDatabase removes the name from created_ while this loop runs.
    const QStringList databases = created_;
    for (const QString& database : databases) DropDatabase(database);
}

SetupSettings PgTest::OdbcSetup() const {
    SetupSettings setup = TestSetupSettings();
    setup.odbcDriver = QStringLiteral("PostgreSQL Unicode");
    return setup;
}

// The definition names MSSQL although the server is PostgreSQL. The ODBC driver set in OdbcSetup()
// decides what is really spoken, so a test needs both together.
QStringList PgTest::AccountSetDefinition(const QString& database) const {
    return DataModule::ConnectionDefParams(DataModule::kSqlServer, QStringLiteral("MSSQL"), pg_.Server(), database,
                                           pg_.user, pg_.password, QString());
}

QStringList PgTest::AdminParams(const QString& database) const {
    return {QStringLiteral("DriverID=MSSQL"), QStringLiteral("Server=") + pg_.Server(),
            QStringLiteral("Database=") + database, QStringLiteral("User_Name=") + pg_.user,
            QStringLiteral("Password=") + pg_.password};
}

void PgTest::Exec(const QString& database, const QString& sql) {
    try {
        DirectConnection connection(AdminParams(database), OdbcSetup().odbcDriver);
        // Declared after the connection so that it is destroyed first; Qt wants no query left when
        // its connection is closed.
        QSqlQuery query(connection.Database());
        if (!query.exec(sql))
            ADD_FAILURE() << "SQL failed: " << sql.toStdString() << ": "
                          << DbErrorText(query.lastError()).toStdString();
    } catch (const AppError& e) {
        ADD_FAILURE() << "cannot connect to " << database.toStdString() << ": " << e.what();
    }
}

QVariant PgTest::QueryValue(const QString& database, const QString& sql) {
    try {
        DirectConnection connection(AdminParams(database), OdbcSetup().odbcDriver);
        QSqlQuery query(connection.Database());
        if (query.exec(sql) && query.next()) return query.value(0);
        ADD_FAILURE() << "query gave no row: " << sql.toStdString() << ": "
                      << DbErrorText(query.lastError()).toStdString();
    } catch (const AppError& e) {
        ADD_FAILURE() << "cannot connect to " << database.toStdString() << ": " << e.what();
    }
    // After a failure the result is an invalid QVariant, whose toInt() is 0 and whose toString()
    // is empty.
    return {};
}

QString PgTest::CreateDatabase(const QString& tag) {
    // Gives names such as yc_acct_0123456789ab, with 12 hex digits that keep parallel runs apart.
    // The tag is lowered because PostgreSQL folds unquoted names to lower case, while the
    // connection settings and the datname comparison use the name exactly as returned.
    const QString name =
        QStringLiteral("yc_") + tag.toLower() + u'_' + QUuid::createUuid().toString(QUuid::Id128).left(12);
    Exec(QStringLiteral("postgres"), QStringLiteral("create database ") + name);
    // Noted even if the creation failed, which does no harm: the drop says "if exists".
    created_.append(name);
    return name;
}

QString PgTest::CreateAccountSetDb(const QList<PicRow>& rows) {
    const QString database = CreateDatabase(QStringLiteral("acct"));
    Exec(database, QStringLiteral("create table aa_picfile (picfileid int primary key, filename varchar(200), "
                                  "username varchar(200), snd_state int, snd_times int, snd_date timestamp, "
                                  "snd_b_n_fs_id varchar(4000), rcv_state int, rcv_times int, rcv_date timestamp)"));
    InsertPicRows(database, rows);
    return database;
}

void PgTest::InsertPicRows(const QString& database, const QList<PicRow>& rows) {
    // Without rows the statement would end after "values", which is a syntax error.
    if (rows.isEmpty()) return;
    QStringList values;
    for (const PicRow& row : rows) values.append(PicRowValues(row));
    // One statement for all rows: if one breaks a rule, such as a duplicate picfileid, none of
    // them is inserted.
    Exec(database, QStringLiteral("insert into aa_picfile (picfileid,filename,username,snd_state,snd_times,snd_date,"
                                  "snd_b_n_fs_id,rcv_state,rcv_times,rcv_date) values ") +
                       values.join(u','));
}

QString PgTest::CreateSystemDb(const QList<AccountSetRow>& accountSets, const QStringList& userNames) {
    const QString database = CreateDatabase(QStringLiteral("sys"));
    Exec(database, QStringLiteral("create table xt_sysinfo (sysinfoid int primary key, srvpwd varchar(100), "
                                  "srvuser varchar(100), databasename varchar(100), srvname varchar(100), "
                                  "versionno varchar(20), accountname varchar(100), useflag int)"));
    Exec(database, QStringLiteral("create table xt_userinfo (userinfoid int primary key, username varchar(100))"));
    for (const AccountSetRow& a : accountSets) {
        // Empty connection fields stand for the test server's own values, so a row can be given
        // with just its id, names and flag. A test of a wrong login has to set a non-empty one.
        const QString server = a.srvname.isEmpty() ? pg_.Server() : a.srvname;
        const QString user = a.srvuser.isEmpty() ? pg_.user : a.srvuser;
        const QString password = a.srvpwd.isEmpty() ? pg_.password : a.srvpwd;
        // There is no column list, so the values must follow the order of the create table above:
        // the fixed '5.1' lands in versionno, between srvname and accountname.
        Exec(database,
             QStringLiteral("insert into xt_sysinfo values (%1,%2,%3,%4,%5,'5.1',%6,%7)")
                 .arg(a.sysinfoid)
                 .arg(Quoted(password), Quoted(user), Quoted(a.databasename), Quoted(server), Quoted(a.accountname))
                 .arg(a.useflag));
    }
    for (int i = 0; i < userNames.size(); ++i) {
        // Ids start at 1: the name at index 0 gets userinfoid 1.
        Exec(database,
             QStringLiteral("insert into xt_userinfo values (%1,%2)").arg(i + 1).arg(Quoted(userNames.at(i))));
    }
    return database;
}

PicRow PgTest::ReadPicRow(const QString& database, int picfileid) {
    PicRow row;
    try {
        DirectConnection connection(AdminParams(database), OdbcSetup().odbcDriver);
        QSqlQuery q(connection.Database());
        // The dates are formatted by the server to whole seconds, so they compare as plain text. A
        // NULL date comes back as an empty text, the same form that DateOrNull turns into NULL.
        const QString sql = QStringLiteral(
            "select picfileid,filename,username,snd_state,snd_times,to_char(snd_date,'YYYY-MM-DD HH24:MI:SS'),"
            "snd_b_n_fs_id,rcv_state,rcv_times,to_char(rcv_date,'YYYY-MM-DD HH24:MI:SS') from aa_picfile "
            "where picfileid=%1");
        if (!q.exec(sql.arg(picfileid)) || !q.next()) {
            ADD_FAILURE() << "row " << picfileid << " not read: " << DbErrorText(q.lastError()).toStdString();
            return row;
        }
        // Filled by position: the select list and the field order of PicRow must change together.
        row = {q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt(),
               q.value(4).toInt(), q.value(5).toString(), q.value(6).toString(), q.value(7).toInt(),
               q.value(8).toInt(), q.value(9).toString()};
    } catch (const AppError& e) {
        ADD_FAILURE() << "cannot connect to " << database.toStdString() << ": " << e.what();
    }
    return row;
}

void PgTest::DropDatabase(const QString& database) {
    // Runs from the database "postgres", since a session cannot drop the database it is connected
    // to. "force" ends sessions that are still open there, which would otherwise block the drop.
    Exec(QStringLiteral("postgres"),
         QStringLiteral("drop database if exists ") + database + QStringLiteral(" with (force)"));
    created_.removeAll(database);
}

void PgTest::TerminateSessions(const QString& database) {
    // Leaves out the asking session itself, which is connected to the same database and would
    // otherwise end itself or keep the count above 0.
    const QString others =
        QStringLiteral("from pg_stat_activity where datname=%1 and pid<>pg_backend_pid()").arg(Quoted(database));
    Exec(database, QStringLiteral("select pg_terminate_backend(pid) ") + others);
    // pg_terminate_backend only sends a signal, so the sessions vanish a little later. The wait is
    // up to 100 rounds of 20 ms, about 2 seconds plus the time of the queries.
    for (int i = 0; i < 100; ++i) {
        if (QueryValue(database, QStringLiteral("select count(*) ") + others).toInt() == 0) return;
        QThread::msleep(20);
    }
    ADD_FAILURE() << "sessions of " << database.toStdString() << " did not end";
}
