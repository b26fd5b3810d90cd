/*
 * Builds the proxy settings from environment variables, taking the first name in each list that
 * holds a value.
 */
#include <cstdlib>
#include <initializer_list>

#include "platform/system_proxy.h"

namespace platform {

namespace {

std::string FirstSet(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* value = std::getenv(name);
        // A variable set to nothing counts as unset, so the next name is tried.
        if (value && *value) return value;
    }
    return {};
}

}  // namespace

SystemProxy SystemHttpsProxy() {
    return {FirstSet({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}), FirstSet({"no_proxy", "NO_PROXY"})};
}

}  // namespace platform
