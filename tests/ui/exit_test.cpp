// The end of the program: exit with a database dialog still testing its login, and the end of
// a session (SIGTERM, SIGINT) with the transfer worker running.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "config/SettingsFile.h"
#include "db/DataModule.h"
#include "service/TransferService.h"
#include "support/ScriptedStore.h"
#include "transfer/StatusTexts.h"
#include "ui/dbcfg/TFrm_Srv_DBCfg.h"
#include "ui/kit/SessionEndWatcher.h"
#include "ui/main/TFrm_Main.h"
#include "ui/main/TransferListModel.h"
#include "ui/main/TransferListView.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace std::chrono_literals;

// A database server that takes the connection and says nothing, then hangs up after a while:
// the login test waits on it the way it waits on a server that does not answer.
class SilentServer {
public:
    explicit SilentServer(std::chrono::milliseconds holdFor) : holdFor_(holdFor) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~SilentServer() {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        if (thread_.joinable()) thread_.join();
    }
    int Port() const { return port_; }
    bool Accepted() const { return accepted_; }

private:
    void Serve() {
        const int client = accept(fd_, nullptr, nullptr);
        if (client < 0) return;
        accepted_ = true;
        std::this_thread::sleep_for(holdFor_);
        close(client);
    }

    std::chrono::milliseconds holdFor_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> accepted_{false};
    std::thread thread_;
};

// Ends the test program when a step that must not hang does: a hung GUI thread cannot be
// released from inside, so the fault is reported and the process stops.
class HangGuard {
public:
    HangGuard(const char* what, std::chrono::seconds limit)
        : thread_([this, what, limit] {
              std::unique_lock lock(mutex_);
              if (!ended_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "hung: %s\n", what);
                  std::abort();
              }
          }) {}
    ~HangGuard() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

class ExitTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.setup.odbcDriver = QStringLiteral("PostgreSQL Unicode");
        h.dataModule.Create();
        window = std::make_unique<TFrm_Main>(h.services, *h.dataModule.Get());
    }
    void ShowAndWaitForStart(const QString& entry) {
        window->show();
        ASSERT_TRUE(WaitFor([&] { return HasEntry(entry); }));
        ASSERT_TRUE(WaitFor([&] { return h.wait.Shield() == nullptr; }));
    }
    bool HasEntry(const QString& text) const {
        for (const ListEntry& e : window->TransferList()->Model()->Entries())
            if (e.text == text) return true;
        return false;
    }

    UiHarness h;
    std::unique_ptr<TFrm_Main> window;
};

}  // namespace

// The dialog's connect worker is still testing the login when the program exits. Its window
// steps go through a hand-over that closes with the main window, so destroying the windows
// never waits for a worker that waits for the window.
TEST_F(ExitTest, ExitWhileTheDatabaseDialogIsConnectingEnds) {
    ShowAndWaitForStart(QStringLiteral("请配置图文"));
    window->B_X_GsxxClick();  // the dialog opens only while the service is stopped
    ASSERT_TRUE(WaitFor([&] { return !window->Service().Running() && h.wait.Shield() == nullptr; }));
    window->B_X_SjkpzClick();
    TFrm_Srv_DBCfg* dialog = nullptr;
    for (QDialog* child : window->findChildren<QDialog*>()) {
        if (auto* d = dynamic_cast<TFrm_Srv_DBCfg*>(child)) dialog = d;
    }
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitFor([&] { return dialog->isVisible(); }));

    SilentServer server(2500ms);
    ASSERT_NE(server.Port(), 0);
    dialog->ServerBox()->setEditText(QStringLiteral("127.0.0.1,%1").arg(server.Port()));
    dialog->DatabaseBox()->setText(QStringLiteral("KIV51_System"));
    dialog->UserBox()->setText(QStringLiteral("sa"));
    dialog->ConnectButton()->click();
    ASSERT_TRUE(WaitFor([&] { return server.Accepted(); }));
    ASSERT_TRUE(dialog->IsConnecting());
    ASSERT_NE(h.wait.Shield(dialog), nullptr);

    h.info.answer = true;
    window->ExitCommand();
    ASSERT_TRUE(WaitFor([&] { return window->IsQuitting(); }));
    EXPECT_TRUE(dialog->IsConnecting()) << "the server has not hung up yet";
    {
        const HangGuard guard("destroying the windows while the dialog's worker is connecting", 30s);
        window.reset();
    }
    EXPECT_FALSE(h.ErrorLog().contains(QStringLiteral("窗口已关闭"))) << h.ErrorLog().toStdString();
    EXPECT_EQ(h.info.infos, QStringList{}) << "no message of the dropped attempt";
}

// A job of the window that nothing can cancel (a reset held up by a lock in the business
// database, say) counts in the exit's bound: after 15 s the exit reports it and the program
// ends without it instead of living on without a window.
TEST_F(ExitTest, AJobThatDoesNotEndIsCountedInTheExitBound) {
    ShowAndWaitForStart(QStringLiteral("请配置图文"));
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    // The job is let go whatever the test's end, so that it never waits on this frame after
    // a failed assertion has left it.
    struct LetGo {
        std::function<void()> now;
        ~LetGo() { now(); }
    } letGo{[&] {
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
    }};
    window->StartJob([&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
    });
    EXPECT_EQ(window->JobsRunning(), 1);
    h.info.answer = true;
    QElapsedTimer took;
    took.start();
    window->ExitCommand();
    ASSERT_TRUE(WaitFor([&] { return window->IsQuitting(); }, 20000));
    EXPECT_EQ(window->EndBackground(), QStringLiteral("1个后台任务15秒内未结束，程序不再等待"));
    EXPECT_GE(took.elapsed(), 14000);
    EXPECT_LT(took.elapsed(), 20000);
}

// Each signal reaches the program once, on the GUI thread; a second one during the exit is
// the same request.
TEST(SessionEndWatcherTest, TerminationSignalsEndTheSessionOnce) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        int ends = 0;
        bool onGuiThread = false;
        const SessionEndWatcher watcher([&] {
            ++ends;
            onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        ASSERT_EQ(std::raise(number), 0);
        ASSERT_TRUE(WaitFor([&] { return ends > 0; }));
        std::raise(number);
        QTest::qWait(200);
        EXPECT_EQ(ends, 1);
        EXPECT_TRUE(onGuiThread);
        EXPECT_TRUE(watcher.Requested());
    }
}

// A commit-data request may still be cancelled: it ends nothing. The application about to quit
// without the exit command (a session that really ends) does.
TEST(SessionEndWatcherTest, OnlyTheRealEndOfTheSessionEndsIt) {
    int ends = 0;
    SessionEndWatcher watcher([&] { ++ends; });
    // The signal as the window system sends it; no slot may touch the session manager here.
    alignas(void*) char manager[256] = {};
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "commitDataRequest", Qt::DirectConnection,
                                          QGenericArgument("QSessionManager&", manager)));
    QTest::qWait(100);
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(watcher.Requested());
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(watcher.Requested());
}

// SIGTERM with the worker running: the exit runs at once without a question and stops the
// worker well within its bound, though the worker hands its window work over all the time.
TEST_F(ExitTest, SigtermStopsTheRunningWorkerAndEndsTheProgram) {
    ServiceSettings settings;
    settings.M_flag0 = 1;
    settings.Bak_path = h.Path(QStringLiteral("bak/"));
    settings.ftp.F_flag = 1;
    settings.ftp.F_host = QStringLiteral("127.0.0.1");
    settings.ftp.F_username = QStringLiteral("ftpuser");
    settings.ftp.F_password = QStringLiteral("ftppw");
    settings.ftp.F_folder = QStringLiteral("pictures");
    SaveDialogSettings(h.values.programFolder, settings);
    window->AttachStore(StoreKind::Ftp, std::make_unique<ScriptedStore>(window->Service(), StoreKind::Ftp));
    ShowAndWaitForStart(QStringLiteral("启动服务！"));
    ASSERT_TRUE(window->Service().Worker().Serving());

    const SessionEndWatcher watcher([&] { window->EndSession(); });
    QElapsedTimer took;
    took.start();
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(WaitFor([&] { return window->IsQuitting(); }, 20000));
    EXPECT_LT(took.elapsed(), 10000) << "the worker was not held up by the window";
    EXPECT_TRUE(h.info.questions.isEmpty());
    EXPECT_EQ(window->Service().Worker().Get(), WorkerState::Ended) << "the worker has ended";
    EXPECT_FALSE(window->Service().Worker().Serving());
    EXPECT_EQ(window->EndBackground(), QString());
    EXPECT_FALSE(h.ErrorLog().contains(QStringLiteral("15秒内未结束"))) << h.ErrorLog().toStdString();
}
