#pragma once

#include <string>
#include <string_view>

// The layout of a Windows program file (PE), read from its bytes; no system call, so the
// rules are the same and tested on every system.
namespace platform::pe {

// Authenticode leaves the certificate table out of what it signs: bytes added there, or after
// it, change nothing the signature covers and would pass the system's check. True when the
// file ends with its certificate table, the table holds exactly one entry, and that entry is
// one DER structure followed by fewer than 8 zero bytes of padding. False with the reason in
// *why (when given) otherwise, also for a file that is no PE image or carries no signature.
bool OnlySignedBytes(std::string_view file, std::string* why);

}  // namespace platform::pe
