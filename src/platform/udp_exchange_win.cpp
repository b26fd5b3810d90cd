/*
 * Starts Winsock, resolves the host, connects a datagram socket to it, sends the request and waits
 * with select until a datagram passes the filter or the time runs out. StartWinsock has to succeed
 * before any other socket call, the resolver included. The SOCKET from ConnectUdp belongs to a
 * Socket object, which closes it however UdpExchange returns.
 */
#include "platform/udp_exchange.h"

#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h before windows.h (win_text.h).
#include "platform/win_text.h"

#include <chrono>
#include <mutex>

namespace platform {
namespace {

// WSAStartup runs once per process and its result is kept, so after a failure each later call
// reports the same error again. The return value of WSAStartup is the error code itself;
// WSAGetLastError cannot be used before it has succeeded.
bool StartWinsock(std::string* error) {
    static int result = -1;
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data{};
        result = ::WSAStartup(MAKEWORD(2, 2), &data);
    });
    if (result != 0) win::SetError(error, win::ErrorText("WSAStartup", static_cast<DWORD>(result)));
    return result == 0;
}

// Closes its socket at the end of the scope. Not copyable, since two owners would close the same
// socket twice.
class Socket {
public:
    explicit Socket(SOCKET s) : s_(s) {}
    ~Socket() {
        if (s_ != INVALID_SOCKET) ::closesocket(s_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET get() const { return s_; }

private:
    SOCKET s_;
};

// The host name is UTF-8: the wide resolver takes it as it is, where the ANSI one would read it
// in the system's code page.
SOCKET ConnectUdp(const std::string& host, int port, std::string* error) {
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    ADDRINFOW* found = nullptr;
    const int resolved =
        ::GetAddrInfoW(win::Widen(host).c_str(), win::Widen(std::to_string(port)).c_str(), &hints, &found);
    if (resolved != 0) {
        win::SetError(error, win::ErrorText(host, static_cast<DWORD>(resolved)));
        return INVALID_SOCKET;
    }
    SOCKET s = INVALID_SOCKET;
    int lastError = 0;
    // Tries the addresses in the resolver's order until one connects. Connecting a datagram socket
    // sends nothing but limits what recv returns to that peer.
    for (ADDRINFOW* address = found; address && s == INVALID_SOCKET; address = address->ai_next) {
        s = ::socket(address->ai_family, address->ai_socktype, address->ai_protocol);
        if (s != INVALID_SOCKET && ::connect(s, address->ai_addr, static_cast<int>(address->ai_addrlen)) != 0) {
            // Read before closesocket, which may replace the error.
            lastError = ::WSAGetLastError();
            ::closesocket(s);
            s = INVALID_SOCKET;
        }
    }
    ::FreeAddrInfoW(found);
    // lastError is 0 when no connect failed but socket() did; the thread's last error is read
    // then.
    if (s == INVALID_SOCKET)
        win::SetError(
            error, win::ErrorText("connect " + host, static_cast<DWORD>(lastError ? lastError : ::WSAGetLastError())));
    return s;
}

}  // namespace

std::optional<std::string> UdpExchange(const std::string& host, int port, const std::string& request, int timeoutMs,
                                       const DatagramFilter& isAnswer, std::string* error) {
    if (!StartWinsock(error)) return std::nullopt;
    const Socket socket(ConnectUdp(host, port, error));
    if (socket.get() == INVALID_SOCKET) return std::nullopt;
    if (::send(socket.get(), request.data(), static_cast<int>(request.size()), 0) == SOCKET_ERROR) {
        win::SetError(error, win::ErrorText("send", static_cast<DWORD>(::WSAGetLastError())));
        return std::nullopt;
    }
    // Fixed once, before the loop, so datagrams the filter refuses do not start the wait afresh.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            win::SetError(error, "no answer from " + host + " within " + std::to_string(timeoutMs) + " ms");
            return std::nullopt;
        }
        // select reduces the set to the sockets that are ready, so it is filled anew each round.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket.get(), &readable);
        // Split into seconds and microseconds: 2500 ms become 2 and 500000.
        timeval wait{static_cast<long>(left.count() / 1000), static_cast<long>((left.count() % 1000) * 1000)};
        // Winsock ignores the first argument, which elsewhere is the highest descriptor plus one.
        const int ready = ::select(0, &readable, nullptr, nullptr, &wait);
        if (ready == SOCKET_ERROR) {
            win::SetError(error, win::ErrorText("select", static_cast<DWORD>(::WSAGetLastError())));
            return std::nullopt;
        }
        // Goes back to the deadline check, the one place that reports a timeout.
        if (ready == 0) continue;
        char buffer[2048];
        const int size = ::recv(socket.get(), buffer, sizeof buffer, 0);
        // An empty datagram gives 0, which is a valid result and goes to the filter.
        if (size != SOCKET_ERROR) {
            std::string datagram(buffer, static_cast<size_t>(size));
            if (!isAnswer || isAnswer(datagram)) return datagram;
            continue;
        }
        // A refused port shows up here: the peer's ICMP reply to the request makes recv fail.
        win::SetError(error, win::ErrorText("receive from " + host, static_cast<DWORD>(::WSAGetLastError())));
        return std::nullopt;
    }
}

}  // namespace platform
