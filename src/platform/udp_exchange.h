#pragma once

#include <functional>
#include <optional>
#include <string>

// One datagram out, its answer back: resolves host (UTF-8), sends the request to host:port and
// waits up to timeoutMs for a datagram from that peer that isAnswer accepts; datagrams it does
// not accept (stray ones, late answers to something else) are dropped and the wait goes on.
// Returns nothing on failure (no such host, no answer in time, a refused port) and then puts a
// description into *error (when given).
namespace platform {

using DatagramFilter = std::function<bool(const std::string& datagram)>;

std::optional<std::string> UdpExchange(const std::string& host, int port, const std::string& request, int timeoutMs,
                                       const DatagramFilter& isAnswer, std::string* error);

}  // namespace platform
