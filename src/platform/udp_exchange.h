#pragma once

#include <optional>
#include <string>

// One datagram out, one answer back: resolves host, sends the request to host:port and waits
// up to timeoutMs for a datagram from that peer. Returns nothing on failure (no such host,
// no answer in time, a refused port) and then puts a description into *error (when given).
namespace platform {

std::optional<std::string> UdpExchange(const std::string& host, int port, const std::string& request,
                                       int timeoutMs, std::string* error);

}  // namespace platform
