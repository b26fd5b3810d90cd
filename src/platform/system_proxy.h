#pragma once

#include <string>

namespace platform {

// The proxy the system names for HTTPS requests, in the forms curl takes ("host:port",
// "http://host:port", "socks5://host:port"), and the hosts it is not used for, separated by
// commas (curl's "no proxy" list: a name also covers the names below it). Both empty when no
// proxy is set.
struct SystemProxy {
    std::string proxy;
    std::string bypass;
};

// Linux: the environment, read as curl itself reads it: https_proxy, HTTPS_PROXY, all_proxy,
// ALL_PROXY; no_proxy, NO_PROXY.
// Windows: the proxy of the user's Internet settings (WinHttpGetIEProxyConfigForCurrentUser):
// the "https=" entry where the setting names one proxy per protocol, else the one proxy for
// all; its bypass list without "<local>" and with "*." prefixes cut ("*.corp.example" ->
// "corp.example"), entries holding another wildcard left out. Automatic configuration (a
// script, WPAD) is not followed.
SystemProxy SystemHttpsProxy();

}  // namespace platform
