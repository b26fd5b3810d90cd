#pragma once

#include <string>

// Whether a downloaded program is a release of its maker. Windows: the file's Authenticode
// signature, checked by the system (WinVerifyTrust) against the machine's trusted roots.
// Linux: an Ed25519 detached signature of the file's bytes (libsodium), checked against the
// maker's public key (base64 of its 32 bytes).
namespace platform {

// True where the check needs the detached signature and the key (Linux); false where the
// signature is inside the file (Windows).
bool UsesDetachedSignature();

// False with a description in *error (when given) for a file that fails the check, a missing
// or malformed key or signature, or a file that cannot be read.
bool VerifyProgramSignature(const std::string& filePath, const std::string& detachedSignature,
                            const std::string& publicKeyBase64, std::string* error);

}  // namespace platform
