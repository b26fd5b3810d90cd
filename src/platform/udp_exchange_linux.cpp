/*
 * Resolves the host, connects a datagram socket to it, sends the request and polls until a
 * datagram passes the filter or the time runs out. ConnectUdp hands its descriptor to a Socket,
 * which closes it however UdpExchange returns. A failure puts its text through SetError and ends
 * in an empty result.
 */
#include "platform/udp_exchange.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace platform {
namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

std::string ErrnoText(const std::string& what, int code) {
    return what + ": (" + std::to_string(code) + ") " + std::strerror(code);
}

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// A connected socket to the first address of host:port that takes one.
int ConnectUdp(const std::string& host, int port, std::string* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int resolved = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (resolved != 0) {
        SetError(error, host + ": " + ::gai_strerror(resolved));
        return -1;
    }
    int fd = -1;
    int lastError = 0;
    // Stops at the first address that connects. On a datagram socket connect sends nothing; it
    // fixes the peer, so the kernel passes on datagrams of that peer alone and can report a
    // refused port as an error.
    for (addrinfo* address = found; address && fd < 0; address = address->ai_next) {
        fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (fd >= 0 && ::connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
            // Read before close, which may change errno.
            lastError = errno;
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    // lastError is 0 when no connect failed but socket() did, which leaves only errno to read.
    if (fd < 0) SetError(error, ErrnoText("connect " + host, lastError ? lastError : errno));
    return fd;
}

}  // namespace

std::optional<std::string> UdpExchange(const std::string& host, int port, const std::string& request, int timeoutMs,
                                       const DatagramFilter& isAnswer, std::string* error) {
    const Socket socket(ConnectUdp(host, port, error));
    if (socket.fd() < 0) return std::nullopt;
    if (::send(socket.fd(), request.data(), request.size(), 0) < 0) {
        SetError(error, ErrnoText("send", errno));
        return std::nullopt;
    }
    // One deadline for the whole wait, so dropped datagrams and interrupted calls do not extend
    // it: with 3000 ms and a stray datagram after 1200, the next poll waits at most 1800.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd waiting{socket.fd(), POLLIN, 0};
        // With no time left poll is skipped and the round counts as a timeout; a negative timeout
        // would make poll wait without limit.
        const int ready = left.count() > 0 ? ::poll(&waiting, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            SetError(error, ErrnoText("poll", errno));
            return std::nullopt;
        }
        if (ready == 0) {
            SetError(error, "no answer from " + host + " within " + std::to_string(timeoutMs) + " ms");
            return std::nullopt;
        }
        char buffer[2048];
        const ssize_t size = ::recv(socket.fd(), buffer, sizeof buffer, 0);
        // 0 is an empty datagram, not a closed connection as with TCP, so it goes to the filter
        // too.
        if (size >= 0) {
            std::string datagram(buffer, static_cast<size_t>(size));
            // Without a filter the first datagram is the answer.
            if (!isAnswer || isAnswer(datagram)) return datagram;
            continue;
        }
        if (errno == EINTR) continue;
        SetError(error, ErrnoText("receive from " + host, errno));
        return std::nullopt;
    }
}

}  // namespace platform
