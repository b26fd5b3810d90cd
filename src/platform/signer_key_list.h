#pragma once

#include <string>
#include <string_view>
#include <vector>

// The signer keys an installation accepts for the upgrader ([Update] SignerKeySha256 of
// setup.ini): each the SHA-256 of a signing certificate's public key in 64 hex digits. More than
// one key is what lets the maker move to a new certificate: a release that accepts the old and
// the new key is shipped first, signed with the old one. Keys are separated by "," or ";";
// inside one key spaces, tabs and colons may group the digits (as tools print digests), so a
// space never separates two keys. Read the same on every system.
namespace platform {

// The keys in lower-case hex, in the order written. False with the reason in *error (when
// given) for a text without any key, an empty entry, a character that is no hex digit, or an
// entry that is not 64 digits long.
bool ParseSignerKeyList(std::string_view text, std::vector<std::string>* keys, std::string* error);

}  // namespace platform
