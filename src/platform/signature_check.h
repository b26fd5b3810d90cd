#pragma once

#include <cstdint>
#include <string>

// Whether a downloaded program is a release of its maker, and which release.
//
// Windows: the file's Authenticode signature, checked by the system (WinVerifyTrust) against
// the machine's trusted roots with revocation checked for the whole chain; the signing
// certificate's public key must be one of the maker's (SHA-256 of its SubjectPublicKeyInfo,
// pinned by the installation: platform/signer_key_list.h), no data may lie outside what the
// signature covers, and the release is the third part of the file version in the signed
// version resource (1.5.<release>.0).
//
// Linux: a detached Ed25519 signature (libsodium) checked against the maker's public key
// (base64 of its 32 bytes). The signature file holds the 64 signature bytes followed by the
// release number in decimal; what is signed is "KivUpgrader release <n>\n" followed by the
// program's bytes, so the number cannot be changed without the maker's key.
namespace platform {

struct SignatureRequirements {
    std::string detachedSignature;  // Linux: the signature file as downloaded
    std::string publicKeyBase64;    // Linux: the maker's Ed25519 key
    std::string signerKeySha256;    // Windows: the list of accepted keys as written (signer_key_list.h)
    int minimumRelease = 0;         // an older release is refused (no rollback)
};

// The bytes that passed the check, so that the program started later can be held against them.
struct VerifiedFile {
    std::uint64_t size = 0;
    std::string sha256;  // 32 bytes
    int release = 0;
};

// True where the check needs the detached signature and the key (Linux); false where the
// signature is inside the file (Windows).
bool UsesDetachedSignature();

// The file is read once (on Windows through a handle nobody may write while it is open); the
// check and *verified are of the bytes read. False with a description in *error (when given) for a
// file that fails the check, a release older than the minimum, a missing or malformed key,
// key list or signature, or a file that cannot be read.
bool VerifyProgramSignature(const std::string& filePath, const SignatureRequirements& requirements,
                            VerifiedFile* verified, std::string* error);

}  // namespace platform
