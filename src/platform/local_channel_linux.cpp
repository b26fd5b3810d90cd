/*
 * Runs the local channel over a Unix stream socket, for both the listening and the connecting end.
 * ListenOnChannel clears a dead socket file, binds, sets group and mode, and only then listens;
 * the SocketListener it returns takes peers one by one and checks each with RefusalOf before
 * wrapping it in a SocketConnection. A pipe beside the socket lets Stop wake a waiting Accept from
 * another thread. Each connection or listener object owns its descriptors and closes them in its
 * destructor, so no call may still be running on it by then.
 */
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/local_channel.h"

namespace platform {
namespace {

std::string SystemText(int error) { return std::string(std::strerror(error)) + " (" + std::to_string(error) + ")"; }

// Holds one connected socket. Reading and writing keep no shared position or buffer here, so one
// thread may do each at the same time; only closed_ is shared, and it is atomic.
class SocketConnection : public ChannelConnection {
public:
    explicit SocketConnection(int fd) : fd_(fd) {}
    ~SocketConnection() override { ::close(fd_); }

    bool Write(const void* data, std::size_t size) override {
        const char* next = static_cast<const char*>(data);
        while (size > 0) {
            // send may take only part of the data, so the loop goes on with the rest: of 1000
            // bytes with 600 taken, 400 remain. MSG_NOSIGNAL turns a vanished peer into an error
            // return instead of a SIGPIPE that would end the process.
            const ssize_t sent = ::send(fd_, next, size, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return false;
            next += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    long Read(void* buffer, std::size_t size) override {
        for (;;) {
            // recv already answers in the terms of Read: a count, 0 at the end of the stream, -1
            // on an error. After Close the shutdown makes a blocked recv return 0. A size of 0
            // would also give 0 and look like a closed peer.
            const ssize_t got = ::recv(fd_, buffer, size, 0);
            if (got < 0 && errno == EINTR) continue;
            return static_cast<long>(got);
        }
    }

    // shutdown, not close: the descriptor stays ours until the destructor, so a reader on
    // another thread never reads a number the system has handed out again.
    void Close() override {
        // The exchange lets just the first of several callers shut the socket down.
        if (!closed_.exchange(true)) ::shutdown(fd_, SHUT_RDWR);
    }

private:
    int fd_;
    std::atomic<bool> closed_{false};
};

sockaddr_un AddressOf(const std::string& path, bool& fits) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, as the terminating zero needs a place too: with Linux's 108-byte sun_path the
    // longest path is 107 bytes. When it does not fit, the path stays empty and the caller must
    // not use the address.
    fits = path.size() < sizeof(address.sun_path);
    if (fits) std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

std::optional<gid_t> GroupId(const std::string& name) {
    if (name.empty()) return std::nullopt;
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    // The entry's strings lie in the local buffer, so only the number leaves this function. A
    // failed lookup counts as no such group, which leaves root and the service's own account as
    // the admitted ones.
    if (::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
    return found->gr_gid;
}

std::string AccountName(uid_t uid, gid_t* primaryGroup = nullptr) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    // Written only when the account is found; for an unknown uid the name is empty and
    // *primaryGroup keeps its old value.
    if (primaryGroup) *primaryGroup = found->pw_gid;
    return found->pw_name;
}

// The groups the account database gives the account (its primary group among them).
bool AccountInGroup(uid_t uid, gid_t wanted) {
    gid_t primary = 0;
    const std::string name = AccountName(uid, &primary);
    if (name.empty()) return false;
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // With too little room getgrouplist returns -1 and puts the needed number into count: for 100
    // groups the first call fails, the list grows from 64 to 100 and the second call fills it.
    if (::getgrouplist(name.c_str(), primary, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(name.c_str(), primary, groups.data(), &count) < 0) return false;
    }
    // Cuts off the unused places. They hold 0, which is root's group id, and would otherwise match
    // a wanted group of 0.
    groups.resize(static_cast<std::size_t>(count));
    for (gid_t group : groups)
        if (group == wanted) return true;
    return false;
}

std::string PeerText(const ucred& peer) {
    const std::string name = AccountName(peer.uid);
    return "pid " + std::to_string(peer.pid) + ", uid " + std::to_string(peer.uid) +
           (name.empty() ? std::string() : " (" + name + ")") + ", gid " + std::to_string(peer.gid);
}

// Why the peer may not attach, or nothing when it may.
std::optional<std::string> RefusalOf(int fd, const std::string& groupName) {
    ucred peer{};
    socklen_t length = sizeof(peer);
    // The kernel recorded these credentials when the peer connected; they do not depend on
    // anything the peer sends.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return "the peer's identity cannot be read: " + SystemText(errno);
    if (peer.uid == 0 || peer.uid == ::geteuid()) return std::nullopt;
    const std::optional<gid_t> group = GroupId(groupName);
    // peer.gid is only the group the process ran under, so the account database is asked as well:
    // a member whose primary group is another one is found there.
    if (group && (peer.gid == *group || AccountInGroup(peer.uid, *group))) return std::nullopt;
    return PeerText(peer) + " is not a member of the group " + groupName;
}

// Owns the listening socket, both ends of the stop pipe and the socket file. Its copy of the
// access rule keeps the callback and the refusal bytes available for as long as it lives.
class SocketListener : public ChannelListener {
public:
    SocketListener(int fd, std::string path, const ChannelAccess& access, int stopRead, int stopWrite)
        : fd_(fd), path_(std::move(path)), access_(access), stopRead_(stopRead), stopWrite_(stopWrite) {
        // Remembers which file was bound, so the destructor can tell it from a newer one at the
        // same path.
        struct stat made {};
        if (::lstat(path_.c_str(), &made) == 0) inode_ = made.st_ino;
    }

    ~SocketListener() override {
        // Only the socket file this listener made: a later service may have replaced it.
        struct stat now {};
        if (::lstat(path_.c_str(), &now) == 0 && S_ISSOCK(now.st_mode) && now.st_ino == inode_) ::unlink(path_.c_str());
        ::close(fd_);
        ::close(stopRead_);
        ::close(stopWrite_);
    }

    std::unique_ptr<ChannelConnection> Accept() override {
        while (!stopped_.load()) {
            // Waits without a time limit on the socket and the pipe's read end together; a plain
            // accept could not be ended by Stop.
            pollfd waits[2] = {{fd_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return nullptr;
            }
            // Stop is looked at before the peer, so a connection waiting at the same moment is no
            // longer taken.
            if (stopped_.load() || (waits[1].revents & POLLIN)) return nullptr;
            if (!(waits[0].revents & POLLIN)) continue;
            const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) continue;  // the peer went away before it was taken
            // A refused peer does not end the call; the loop waits for the next one, and the
            // caller sees admitted connections only.
            if (const auto refusal = RefusalOf(peer, access_.groupName)) {
                Refuse(peer, *refusal);
                continue;
            }
            return std::make_unique<SocketConnection>(peer);
        }
        return nullptr;
    }

    void Stop() override {
        if (stopped_.exchange(true)) return;
        const char byte = 1;
        // The byte is never read, so the pipe stays readable and a poll begun later returns at
        // once too.
        [[maybe_unused]] const ssize_t written = ::write(stopWrite_, &byte, 1);
    }

private:
    void Refuse(int peer, const std::string& why) {
        // Told before the peer hears it, so that whoever reads the refusal finds it told.
        if (access_.onRefused) access_.onRefused(why);
        // Never waits on the refused peer: what does not fit the socket's buffer is lost.
        if (!access_.refusalBytes.empty())
            ::send(peer, access_.refusalBytes.data(), access_.refusalBytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(peer, SHUT_RDWR);
        ::close(peer);
    }

    int fd_;
    std::string path_;
    ChannelAccess access_;
    int stopRead_;
    int stopWrite_;
    ino_t inode_ = 0;
    std::atomic<bool> stopped_{false};
};

// Whether a service answers on the socket file at `path`.
bool SomebodyAnswers(const sockaddr_un& address) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    // The probe is a real connection: a living service gets a peer that leaves again at once.
    const bool answers = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(probe);
    return answers;
}

// Makes room for a fresh socket at `path`: false with `error` set when something that is
// not a dead socket is there.
bool ClearOldSocket(const std::string& path, const sockaddr_un& address, std::string& error) {
    struct stat old {};
    // lstat judges the name itself, so a link is treated as something other than a socket and left
    // alone. If the path cannot be looked at for another reason, bind reports it afterwards.
    if (::lstat(path.c_str(), &old) != 0) return true;
    if (!S_ISSOCK(old.st_mode)) {
        error = path + " exists and is not a socket; it is left as it is";
        return false;
    }
    if (SomebodyAnswers(address)) {
        error = "another service listens on " + path;
        return false;
    }
    // ENOENT means somebody else removed the file in between, which is the wanted state.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = "the old socket " + path + " cannot be removed: " + SystemText(errno);
        return false;
    }
    return true;
}

}  // namespace

std::string ChannelAddress(const std::string& runtimeFolder) { return runtimeFolder + "/channel.sock"; }

std::unique_ptr<ChannelListener> ListenOnChannel(const std::string& address, const ChannelAccess& access,
                                                 std::string& error) {
    bool fits = false;
    const sockaddr_un where = AddressOf(address, fits);
    if (!fits) {
        error = "the socket path is too long: " + address;
        return nullptr;
    }
    // Must come before bind, which fails while any file has that name, even a socket left by a
    // service that has ended.
    if (!ClearOldSocket(address, where, error)) return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = "no socket: " + SystemText(errno);
        return nullptr;
    }
    auto fail = [&](const std::string& what) -> std::unique_ptr<ChannelListener> {
        // The text is built before the descriptor is closed, as close may change errno.
        error = what + ": " + SystemText(errno);
        ::close(fd);
        return nullptr;
    };
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) != 0)
        return fail("the socket " + address + " cannot be made");
    // Mode and group before listen: until then every connect is refused by the system.
    const std::optional<gid_t> group = GroupId(access.groupName);
    // An owner of -1 leaves the owner as it is and changes the group alone. Without such a group
    // the file keeps the group it was made with.
    if (group && ::chown(address.c_str(), static_cast<uid_t>(-1), *group) != 0)
        return fail("the socket's group cannot be set to " + access.groupName);
    if (::chmod(address.c_str(), 0660) != 0) return fail("the socket's mode cannot be set");
    // Up to about 16 peers may wait between two calls of Accept.
    if (::listen(fd, 16) != 0) return fail("the socket " + address + " cannot listen");
    int stop[2];
    if (::pipe2(stop, O_CLOEXEC) != 0) return fail("no pipe for the listener");
    // From here the listener owns all three descriptors and the socket file.
    return std::make_unique<SocketListener>(fd, address, access, stop[0], stop[1]);
}

std::unique_ptr<ChannelConnection> ConnectToChannel(const std::string& address, const std::string& /*serviceName*/,
                                                    std::string& error, bool* accessDenied) {
    bool fits = false;
    const sockaddr_un where = AddressOf(address, fits);
    if (!fits) {
        error = "the socket path is too long: " + address;
        return nullptr;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = "no socket: " + SystemText(errno);
        return nullptr;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) != 0) {
        // Set only when connect itself fails, true for EACCES and false for other errors; the
        // earlier failures leave it untouched.
        if (accessDenied) *accessDenied = errno == EACCES;
        error = address + ": " + SystemText(errno);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<SocketConnection>(fd);
}

}  // namespace platform
