#pragma once

#include <optional>
#include <string>

// Protection of secrets at rest, bound to the current user: on Windows the user's data
// protection (DPAPI); on Linux an authenticated secret box under a random key that only the
// user can read, kept in $XDG_CONFIG_HOME/yingce/secret.key (else ~/.config/...) and created
// on first use.
//
// Both return nothing on failure and then put a description into *error (when given).
namespace platform {

std::optional<std::string> ProtectBytes(const std::string& plain, std::string* error);

// Fails for bytes protected by another user or another key, and for damaged bytes.
std::optional<std::string> UnprotectBytes(const std::string& protectedBytes, std::string* error);

}  // namespace platform
