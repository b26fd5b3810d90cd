#pragma once

#include <optional>
#include <string>

// Protection of secrets at rest, in one of two scopes:
// - the user scope: bound to the current user. Windows: the user's data protection (DPAPI);
//   Linux: an authenticated secret box under a random key that only the user can read, kept in
//   $XDG_CONFIG_HOME/yingce/secret.key (else ~/.config/...) and created on first use.
// - the service scope: bound to the service's installation. Windows: the machine's data
//   protection (DPAPI, local machine; the data folder's ACL keeps the protected values from other
//   accounts, and neither a change of the service's account nor a password reset loses them);
//   Linux: the same secret box under the key <data folder>/private/secret.key, the folder 0700
//   and the key 0600, both owned by the account that runs the service and made on first use.
//   A key folder that is a link, belongs to another account or is open to others is refused.
//
// All return nothing on failure and then put a description into *error (when given).
namespace platform {

enum class SecretScope { kUser, kService };

struct SecretKeeping {
    SecretScope scope = SecretScope::kUser;
    std::string dataFolder;  // the service scope's data folder (its key folder on Linux)
};

std::optional<std::string> ProtectBytes(const SecretKeeping& keeping, const std::string& plain, std::string* error);

// Fails for bytes protected in another scope, by another user or under another key, and for
// damaged bytes.
std::optional<std::string> UnprotectBytes(const SecretKeeping& keeping, const std::string& protectedBytes,
                                          std::string* error);

// The user scope.
std::optional<std::string> ProtectBytes(const std::string& plain, std::string* error);
std::optional<std::string> UnprotectBytes(const std::string& protectedBytes, std::string* error);

}  // namespace platform
