// Database calls that would wait for ever: a write-back held up by a business transaction's
// row lock, and a login to a server that accepts the connection but never answers. Both end
// at the time-outs of setup.ini ([Db] QueryTimeoutSeconds, LoginTimeoutSeconds), against
// PostgreSQL through ODBC and a silent listener on 127.0.0.1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "base/AppError.h"
#include "db/DirectConnection.h"
#include "db/SqlRun.h"
#include "logs/LocationCodes.h"
#include "support/ErrorLogText.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"

namespace {

// A TCP listener that takes connections (the kernel's backlog does) and never says a word.
class SilentServer {
public:
    SilentServer() {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(socket_, 8) != 0 || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() {
        if (socket_ >= 0) ::close(socket_);
    }
    int Port() const { return port_; }

private:
    int socket_ = -1;
    int port_ = 0;
};

class OdbcTimeoutTest : public ServiceTest {};

TEST_F(OdbcTimeoutTest, WriteBackHeldUpByARowLockEndsAtTheQueryTimeOut) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    BakFile(QStringLiteral("a.jpg"));
    WriteSettings(FtpBackup());
    setup_.dbQueryTimeoutSeconds = 2;
    CreateService();
    Store(StoreKind::Ftp).SetBehaviour(ScriptedStore::Returns(EntryResult::Done()));
    // A business transaction holds the row.
    DirectConnection business(AccountSetDefinition(db), OdbcSetup().odbcDriver);
    QSqlDatabase held = business.Database();
    ASSERT_TRUE(held.transaction());
    RunSql(held, QStringLiteral("select picfileid from aa_picfile where picfileid=1 for update"));
    QElapsedTimer waited;
    waited.start();

    SwitchOn();
    const bool ended =
        WaitUntil([&] { return ReadErrorLogText(ProgramFolder()).contains(LocationCode::kRecordOutcome); }, 30000);
    const qint64 ms = waited.elapsed();
    const int timesWhileHeld = ReadPicRow(db, 1).snd_times;
    held.rollback();  // the business transaction ends; a write-back still waiting goes on
    ASSERT_TRUE(ended) << "the write-back still waits for the lock";
    const QString record = ReadErrorLogText(ProgramFolder()).simplified();
    std::printf("[ figures  ] the write-back held by the lock ended after %lld ms: %s\n", static_cast<long long>(ms),
                qPrintable(record.mid(record.indexOf(LocationCode::kRecordOutcome))));
    EXPECT_GE(ms, 2000);
    EXPECT_EQ(timesWhileHeld, 0) << "the failed write-back left the row as it was";

    // The row, unchanged, is written at a later tick once the lock is gone.
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }));
    SwitchOff();
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 1);
}

TEST_F(OdbcTimeoutTest, LoginToAServerThatNeverAnswersEndsAtTheLoginTimeOut) {
    const SilentServer server;
    OdbcOptions odbc(OdbcSetup().odbcDriver);
    odbc.loginTimeoutSeconds = 2;
    const QStringList params{QStringLiteral("DriverID=MSSQL"), QStringLiteral("Server=127.0.0.1,%1").arg(server.Port()),
                             QStringLiteral("Database=silent"), QStringLiteral("User_Name=") + Pg().user,
                             QStringLiteral("Password=") + Pg().password};
    auto result = std::make_shared<std::promise<QString>>();
    std::future<QString> failure = result->get_future();
    QElapsedTimer waited;
    waited.start();
    // On a thread of its own: before the time-out existed this login never came back.
    std::thread login([params, odbc, result] {
        try {
            DirectConnection connection(params, odbc);
            result->set_value(QStringLiteral("connected"));
        } catch (const std::exception& e) {
            result->set_value(ErrorText(e));
        }
    });
    if (failure.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        login.detach();
        FAIL() << "the login still waits after 30 s";
    }
    login.join();
    const qint64 ms = waited.elapsed();
    const QString text = failure.get();
    std::printf("[ figures  ] the login without an answer ended after %lld ms: %s\n", static_cast<long long>(ms),
                qPrintable(text));
    EXPECT_NE(text, QStringLiteral("connected"));
    EXPECT_LT(ms, 15000);
}

}  // namespace
