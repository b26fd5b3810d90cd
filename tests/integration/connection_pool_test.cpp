// The connection manager's pool and the ODBC logins, against PostgreSQL through ODBC and a
// closed loopback port for FreeTDS.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <thread>

#include "base/AppError.h"
#include "db/ConnectionManager.h"
#include "db/ConnectionPool.h"
#include "db/DbLoginRefusal.h"
#include "db/DirectConnection.h"
#include "support/PgFixture.h"

namespace {

const QString kDef = QStringLiteral("pooled");

// The number of the server process behind a session, which tells physical connections apart: equal
// numbers mean that the pool handed out the same session again. Gives -1 when the query fails,
// which is no process number.
int BackendPid(const QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select pg_backend_pid()")) || !query.next()) return -1;
    return query.value(0).toInt();
}

// Takes a connection and gives it back before returning, since the holder is a local object.
// Afterwards the session is idle in the pool of the calling thread, or closed if the pool dropped
// it.
int PidOfNewUse(ConnectionManager& manager) {
    PooledConnection connection(manager, kDef);
    return BackendPid(connection.Database());
}

// A loopback port nobody listens on: bound once by us and released again.
int ClosedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the system picks a free one at the bind; reading the socket's
    // name afterwards tells which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Each test has its own database and its own manager with one definition for it, so no pooled
// session carries over from one test to the next.
class ConnectionPoolTest : public PgTest {
protected:
    void SetUp() override {
        PgTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's own method. Without
        // this check the lines below would run with no server to create the database on.
        if (IsSkipped() || HasFatalFailure()) return;
        database_ = CreateDatabase(QStringLiteral("pool"));
        manager_ = std::make_unique<ConnectionManager>(OdbcSetup());
        manager_->AddDefinition(kDef, AccountSetDefinition(database_));
    }
    void TearDown() override {
        // The pooled sessions have to end before the base cleans up, because PostgreSQL does not
        // drop a database that still has sessions. After a skipped start the pointer is null and
        // the reset does nothing.
        manager_.reset();
        PgTest::TearDown();
    }

    // Polls, because the server may list a session for a moment after the client has closed it.
    // 100 rounds with 20 ms between them give it at least 2 s before the answer is false. The
    // query goes through the postgres database, not through the pool under test.
    bool SessionEnds(int pid) {
        for (int i = 0; i < 100; ++i) {
            const QString sql = QStringLiteral("select count(*) from pg_stat_activity where pid=%1").arg(pid);
            if (QueryValue(QStringLiteral("postgres"), sql).toInt() == 0) return true;
            QThread::msleep(20);
        }
        return false;
    }

    QString database_;
    std::unique_ptr<ConnectionManager> manager_;
};

TEST_F(ConnectionPoolTest, AGivenBackConnectionIsReusedOnItsThreadAndClosedWhenTheThreadEnds) {
    const int first = PidOfNewUse(*manager_);
    EXPECT_EQ(PidOfNewUse(*manager_), first);
    {
        // Takes the idle session out of the pool. While it is held, the next use has to open a
        // second one.
        PooledConnection held(*manager_, kDef);
        EXPECT_EQ(BackendPid(held.Database()), first);
        EXPECT_EQ(held.Kind(), DbmsKind::PostgreSQL);
        EXPECT_NE(PidOfNewUse(*manager_), first) << "a connection in use is not shared";
    }

    int other = -1;
    std::thread worker([&] { other = PidOfNewUse(*manager_); });
    // The join comes before `other` is read: it makes the worker's write visible and ensures that
    // the thread has ended, which is what should close its session.
    worker.join();
    EXPECT_NE(other, first);
    EXPECT_TRUE(SessionEnds(other)) << "the ended thread's connection stays open";
}

TEST_F(ConnectionPoolTest, AJobReleasesItsConnectionsBeforeItsThreadEnds) {
    int pid = -1;
    bool endedInTheJob = false;
    std::thread job([&] {
        {
            // Declared around the use, so its destructor runs at the end of the block, after the
            // connection has gone back to the pool and while the thread still lives.
            const ThreadConnectionsRelease release;
            pid = PidOfNewUse(*manager_);
        }
        // Still on the job's thread: the connection is closed already, not left to the
        // thread's end.
        endedInTheJob = SessionEnds(pid);
    });
    job.join();
    // A failed query would leave -1, which matches no session and would let the check inside the
    // job succeed at once.
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(endedInTheJob);
    const int here = PidOfNewUse(*manager_);
    ReleaseThreadConnections();
    EXPECT_TRUE(SessionEnds(here)) << "an idle connection of this thread is closed at once";
}

TEST_F(ConnectionPoolTest, CloseAndAChangedDefinitionDropIdleConnections) {
    const int first = PidOfNewUse(*manager_);
    // Close drops the idle sessions but keeps the definitions: the next use works without adding
    // the definition again.
    manager_->Close();
    EXPECT_TRUE(SessionEnds(first));
    const int second = PidOfNewUse(*manager_);
    EXPECT_NE(second, first);

    // Adding under an existing name replaces the definition. Sessions opened under the old one are
    // not handed out again, even though only a pool setting differs.
    manager_->AddDefinition(kDef, AccountSetDefinition(database_) << QStringLiteral("POOL_MaximumItems=5"));
    EXPECT_NE(PidOfNewUse(*manager_), second);
    EXPECT_TRUE(SessionEnds(second));
}

TEST_F(ConnectionPoolTest, IdleConnectionsExpire) {
    manager_->AddDefinition(kDef, AccountSetDefinition(database_) << QStringLiteral("POOL_CleanupTimeout=10")
                                                                  << QStringLiteral("POOL_ExpireTimeout=50"));
    const int first = PidOfNewUse(*manager_);
    EXPECT_EQ(PidOfNewUse(*manager_), first);
    // 120 ms is well past the 50 ms of allowed idleness plus one 10 ms cleanup round. The two uses
    // before it follow each other directly, so they still share a session.
    QThread::msleep(120);
    EXPECT_NE(PidOfNewUse(*manager_), first);
    EXPECT_TRUE(SessionEnds(first));
}

TEST_F(ConnectionPoolTest, ADefinitionHoldsAtMostItsMaximumOfConnections) {
    manager_->AddDefinition(kDef, AccountSetDefinition(database_) << QStringLiteral("POOL_MaximumItems=1"));
    {
        PooledConnection held(*manager_, kDef);
        // With the single place taken, a further use fails with an error instead of sharing the
        // held connection.
        EXPECT_THROW(PooledConnection(*manager_, kDef), AppError);
    }
    // The holder's scope has ended, so the place is free again.
    EXPECT_NO_THROW(PooledConnection(*manager_, kDef));
    EXPECT_THROW(PooledConnection(*manager_, QStringLiteral("never defined")), AppError);
}

// The password goes into the ODBC connection string: ";", "}" and "=" in it must neither break
// the login nor add attributes.
TEST_F(ConnectionPoolTest, APasswordWithSeparatorsAndBracesLogsIn) {
    // Roles belong to the whole server and not to one database, so a random suffix keeps runs from
    // meeting each other's role.
    const QString role = QStringLiteral("yc_brace_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    // The password carries a UID entry naming the fixture's own user. If the semicolon ended the
    // value early, that entry could change who logs in, which is why the test asks the server for
    // the current user.
    const QString password = QStringLiteral("p;UID=%1;w}d{=x").arg(Pg().user);
    Exec(QStringLiteral("postgres"), QStringLiteral("create role %1 login password '%2'").arg(role, password));
    QStringList params = AccountSetDefinition(database_);
    params.replaceInStrings(QStringLiteral("User_Name=") + Pg().user, QStringLiteral("User_Name=") + role);
    params.replaceInStrings(QStringLiteral("Password=") + Pg().password, QStringLiteral("Password=") + password);
    manager_->AddDefinition(QStringLiteral("brace"), params);
    {
        PooledConnection connection(*manager_, QStringLiteral("brace"));
        QSqlQuery query(connection.Database());
        ASSERT_TRUE(query.exec(QStringLiteral("select current_user")) && query.next());
        EXPECT_EQ(query.value(0).toString(), role);
    }
    // Now only the part before the first semicolon. That this login fails shows that the server
    // does check passwords and that the whole text was sent before.
    params.replaceInStrings(QStringLiteral("Password=") + password, QStringLiteral("Password=p"));
    manager_->AddDefinition(QStringLiteral("brace"), params);
    EXPECT_THROW(PooledConnection(*manager_, QStringLiteral("brace")), AppError);
    manager_->Close();
    // Not tied to the test database, so the role has to be removed explicitly.
    Exec(QStringLiteral("postgres"), QStringLiteral("drop role %1").arg(role));
}

TEST(FreeTdsConnection, AClosedPortFailsWithTheDriversMessage) {
    const QStringList params{
        QStringLiteral("DriverID=MSSQL"),        QStringLiteral("Server=127.0.0.1,%1").arg(ClosedLoopbackPort()),
        QStringLiteral("Database=KIV51_System"), QStringLiteral("User_Name=sa"),
        QStringLiteral("Password=x;y}z"),        QStringLiteral("OSAuthent=true")};
    try {
        DirectConnection connection(params, QStringLiteral("FreeTDS"));
        FAIL() << "connected to a closed port";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("FreeTDS"))) << e.what();
        // The exception is caught by reference and keeps its real type, so the cast gives null
        // exactly when it is not a refused login.
        EXPECT_EQ(dynamic_cast<const DbLoginRefused*>(&e), nullptr) << "no server, so no refused login";
    }
}

}  // namespace
