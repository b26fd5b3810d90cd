// Who may open the attach channel, through the real socket: a child process that has become
// another account (the tests run as root) connects, says hello and reports what it read.
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>

#include <poll.h>
#include <QFile>
#include <cstring>
#include <mutex>

#include <gtest/gtest.h>

#include "app/ChannelHost.h"
#include "channel/ChannelFrames.h"
#include "channel/ChannelMessages.h"
#include "platform/service_places.h"
#include "support/ChannelPeers.h"

namespace {

struct ChildOutcome {
    bool connected = false;
    int connectErrno = 0;
    QList<QJsonObject> messages;  // what the service sent before it closed or welcomed
};

// Forks a child that takes uid/gid (and no other groups), connects to `address`, sends the
// hello and reads until the service welcomes, refuses or closes. Only system calls after the
// fork: the test process has other threads.
ChildOutcome ConnectAs(const std::string& address, uid_t uid, gid_t gid) {
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::memcpy(where.sun_path, address.c_str(), address.size() + 1);
    const QByteArray hello = EncodeFrame(ChannelMessage(ChannelKind::kHello));
    int report[2];
    if (::pipe(report) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(90);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) != 0) {
            const int error = errno;
            [[maybe_unused]] auto w = ::write(report[1], &error, sizeof(error));
            ::_exit(2);
        }
        [[maybe_unused]] auto sent = ::send(fd, hello.constData(), static_cast<size_t>(hello.size()), MSG_NOSIGNAL);
        static char buffer[65536];
        size_t have = 0;
        pollfd wait{fd, POLLIN, 0};
        while (have < sizeof(buffer) && ::poll(&wait, 1, 10000) > 0) {
            const ssize_t got = ::recv(fd, buffer + have, sizeof(buffer) - have, 0);
            if (got <= 0) break;
            have += static_cast<size_t>(got);
            if (::memmem(buffer, have, "welcome", 7) || ::memmem(buffer, have, "refused", 7)) break;
        }
        [[maybe_unused]] auto w = ::write(report[1], buffer, have);
        ::_exit(0);
    }
    ::close(report[1]);
    QByteArray got;
    char chunk[4096];
    for (ssize_t n; (n = ::read(report[0], chunk, sizeof(chunk))) > 0;) got.append(chunk, n);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ChildOutcome outcome;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_TRUE(code == 0 || code == 2) << "child ended with " << code;
    outcome.connected = code == 0;
    if (code == 2 && got.size() >= static_cast<qsizetype>(sizeof(int)))
        std::memcpy(&outcome.connectErrno, got.constData(), sizeof(int));
    if (code == 0) {
        FrameReader frames;
        frames.Append(got.constData(), got.size());
        QJsonObject message;
        QString error;
        while (frames.Next(message, error) == FrameReader::Result::Frame) outcome.messages.append(message);
    }
    return outcome;
}

std::optional<gid_t> GroupNamed(const char* name) {
    const group* g = ::getgrnam(name);
    return g ? std::optional<gid_t>(g->gr_gid) : std::nullopt;
}

class ChannelAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as other accounts";
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || !GroupNamed("nogroup") || !GroupNamed("daemon"))
            GTEST_SKIP() << "needs the accounts nobody, nogroup and daemon";
        nobodyUid_ = nobody->pw_uid;
    }

    QStringList Log() const {
        std::lock_guard lock(mutex_);
        return log_;
    }
    std::function<void(const QString&)> Logger() {
        return [this](const QString& line) {
            std::lock_guard lock(mutex_);
            log_.append(line);
        };
    }

    ChannelPlace place_;
    uid_t nobodyUid_ = 0;
    mutable std::mutex mutex_;
    QStringList log_;
};

QString KindOf(const QJsonObject& message) { return message.value(QStringLiteral("kind")).toString(); }

// nobody's primary group is nogroup; nobody is listed in no other group. The peer's own group
// counts too (a process started with the group it was given).
TEST_F(ChannelAccessTest, MembersAttachAndOthersAreRefusedWithOneFrame) {
    struct Case {
        const char* allowedGroup;
        const char* childGroup;
        bool openMode;  // the socket opened to every account, so the peer check alone decides
        bool admitted;
    };
    const Case cases[] = {
        {"nogroup", "nogroup", false, true},  // a member by the account database
        {"daemon", "daemon", false, true},    // a member by the process's group
        {"daemon", "nogroup", true, false},   // no member: refused by its identity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.allowedGroup) + " / " + c.childGroup);
        log_.clear();
        {
            ChannelHost host(place_.Address(), c.allowedGroup, Logger());
            ASSERT_TRUE(host.Listening()) << host.Error().toStdString();
            if (c.openMode) ASSERT_EQ(::chmod(place_.Address().c_str(), 0666), 0);
            const ChildOutcome outcome = ConnectAs(place_.Address(), nobodyUid_, *GroupNamed(c.childGroup));
            ASSERT_TRUE(outcome.connected) << std::strerror(outcome.connectErrno);
            ASSERT_FALSE(outcome.messages.isEmpty());
            if (c.admitted) {
                EXPECT_EQ(KindOf(outcome.messages.first()), ChannelKind::kWelcome);
                EXPECT_TRUE(Log().filter(QStringLiteral("拒绝")).isEmpty()) << Log().join(u'\n').toStdString();
            } else {
                ASSERT_EQ(outcome.messages.size(), 1);
                EXPECT_EQ(KindOf(outcome.messages.first()), ChannelKind::kRefused);
                EXPECT_EQ(outcome.messages.first().value(QStringLiteral("text")).toString(),
                          ChannelHost::AccessRefusalText(c.allowedGroup));
                const QStringList refusals = Log().filter(QStringLiteral("拒绝了窗口的连接"));
                ASSERT_EQ(refusals.size(), 1) << Log().join(u'\n').toStdString();
                EXPECT_TRUE(refusals.first().contains(QStringLiteral("uid %1 (nobody)").arg(nobodyUid_)))
                    << refusals.first().toStdString();
                EXPECT_TRUE(refusals.first().contains(QStringLiteral("not a member of the group daemon")));
            }
        }
    }
}

// Without the open mode of the test above, the socket's own mode keeps a non-member out.
TEST_F(ChannelAccessTest, SocketIsMadeForItsGroupOnly) {
    ChannelHost host(place_.Address(), "daemon", Logger());
    ASSERT_TRUE(host.Listening()) << host.Error().toStdString();
    struct stat made {};
    ASSERT_EQ(::lstat(place_.Address().c_str(), &made), 0);
    EXPECT_TRUE(S_ISSOCK(made.st_mode));
    EXPECT_EQ(made.st_mode & 07777, 0660u);
    EXPECT_EQ(made.st_gid, *GroupNamed("daemon"));
    const ChildOutcome outcome = ConnectAs(place_.Address(), nobodyUid_, *GroupNamed("nogroup"));
    EXPECT_FALSE(outcome.connected);
    EXPECT_EQ(outcome.connectErrno, EACCES);
}

// The program's window opened by an account outside the group (the attached-window program as
// that account, its own process): the socket's mode keeps it out, and it says so instead of
// saying the service is not running.
TEST_F(ChannelAccessTest, WindowOfANonMemberSaysItIsRefused) {
    ChannelHost host(place_.Address(), "daemon", Logger());
    ASSERT_TRUE(host.Listening()) << host.Error().toStdString();
    const std::string tool = std::string(YINGCE_HELPERS_DIR) + "/attached_window_shot";
    const std::string runtime = "YINGCE_RUNTIME_DIR=" + place_.Folder().toStdString();
    const std::string picture = place_.Folder().toStdString() + "/window.png";
    const gid_t nogroup = *GroupNamed("nogroup");
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], 1);
        ::dup2(output[1], 2);
        if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobodyUid_) != 0) ::_exit(90);
        const char* argv[] = {tool.c_str(), picture.c_str(), "1", "3", nullptr};
        // A sanitizer build's options (its suppressions) go along; nothing else of this process.
        const char* sanitizer = std::getenv("TSAN_OPTIONS");
        const std::string sanitizerOptions = sanitizer ? std::string("TSAN_OPTIONS=") + sanitizer : std::string();
        const char* env[] = {"PATH=/usr/bin:/bin",
                             "LANG=C.UTF-8",
                             "QT_QPA_PLATFORM=offscreen",
                             runtime.c_str(),
                             sanitizer ? sanitizerOptions.c_str() : nullptr,
                             nullptr};
        ::execve(tool.c_str(), const_cast<char* const*>(argv), const_cast<char* const*>(env));
        ::_exit(91);
    }
    ::close(output[1]);
    QByteArray said;
    char chunk[4096];
    for (ssize_t n; (n = ::read(output[0], chunk, sizeof(chunk))) > 0;) said.append(chunk, n);
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const QString text = QString::fromUtf8(said);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << text.toStdString();
    const QString refusal = ChannelHost::AccessRefusalText(platform::ServiceAdminGroup());
    EXPECT_TRUE(text.contains(QStringLiteral("status: ") + refusal)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("服务未运行"))) << text.toStdString();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(picture)));
}

// An old socket file is taken over only when nobody answers on it; anything else stays.
TEST_F(ChannelAccessTest, OldSocketIsReplacedOnlyWhenDead) {
    const std::string& address = place_.Address();
    platform::ChannelAccess access;
    std::string error;
    {
        // A service that ended without removing its socket.
        const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        std::memcpy(where.sun_path, address.c_str(), address.size() + 1);
        ASSERT_EQ(::bind(dead, reinterpret_cast<const sockaddr*>(&where), sizeof(where)), 0);
        ::close(dead);
    }
    auto first = platform::ListenOnChannel(address, access, error);
    ASSERT_TRUE(first) << error;

    error.clear();
    EXPECT_FALSE(platform::ListenOnChannel(address, access, error));
    EXPECT_NE(error.find("another service listens"), std::string::npos) << error;
    RawWindow window(address);  // the first one still answers
    EXPECT_TRUE(window.Connected()) << window.ConnectError();
    EXPECT_TRUE(first->Accept());

    first.reset();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(address)));  // a listener removes its own socket
    QFile planted(QString::fromStdString(address));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.close();
    error.clear();
    EXPECT_FALSE(platform::ListenOnChannel(address, access, error));
    EXPECT_NE(error.find("not a socket"), std::string::npos) << error;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(address)));
}

}  // namespace
