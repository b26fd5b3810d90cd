/*
 * Checks a program file against a detached Ed25519 signature and reports the release number that
 * the signature covers. The key is decoded and the signature file split before the program is
 * read, so malformed input fails early. The signed message is then rebuilt from the number and the
 * file's bytes and verified, and after that the number is compared with the minimum. The reported
 * size and hash come from the same buffer that was verified.
 */
#include "platform/signature_check.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Nine digits, at most 999999999, fit an int; with ten, std::stoi could throw.
constexpr std::size_t kMaxReleaseDigits = 9;

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

bool DecodeKey(const std::string& base64, unsigned char (&key)[crypto_sign_PUBLICKEYBYTES], std::string* error) {
    size_t length = 0;
    if (base64.empty()) {
        SetError(error, "no public key for the update signature ([Update] PublicKey of setup.ini)");
        return false;
    }
    // The array bound rejects a key that is too long, the length test one that is too short.
    // Whitespace in the text is skipped.
    if (sodium_base642bin(key, sizeof key, base64.data(), base64.size(), " \r\n\t", &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != sizeof key) {
        SetError(error, "the public key for the update signature is not base64 of 32 bytes");
        return false;
    }
    return true;
}

// 64 signature bytes, then the release number in decimal.
bool SplitSignatureFile(const std::string& file, std::string* signature, int* release, std::string* error) {
    // A file of 66 bytes ending in "42" gives release 42. One of 64 bytes or fewer leaves digits
    // empty and is refused, as is a line break after the number.
    const std::string digits = file.size() > crypto_sign_BYTES ? file.substr(crypto_sign_BYTES) : std::string();
    bool number = !digits.empty() && digits.size() <= kMaxReleaseDigits;
    for (const char c : digits) number = number && c >= '0' && c <= '9';
    if (!number) {
        SetError(error, "the signature file is not " + std::to_string(crypto_sign_BYTES) +
                            " signature bytes followed by a release number");
        return false;
    }
    *signature = file.substr(0, crypto_sign_BYTES);
    *release = std::stoi(digits);
    return true;
}

bool ReadWhole(const std::string& path, std::string* bytes, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        SetError(error, "cannot read " + path + (fd < 0 ? std::string(": ") + std::strerror(errno) : std::string()));
        if (fd >= 0) ::close(fd);
        return false;
    }
    char buffer[65536];
    ssize_t got = 0;
    // An interrupted read is retried; the loop ends with 0 at the end of the file or -1 on an
    // error.
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0) bytes->append(buffer, static_cast<std::size_t>(got));
    const int readError = errno;
    ::close(fd);
    if (got < 0) SetError(error, "cannot read " + path + ": " + std::strerror(readError));
    return got == 0;
}

std::string Sha256(const std::string& bytes) {
    std::string digest(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256(reinterpret_cast<unsigned char*>(digest.data()),
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return digest;
}

}  // namespace

bool UsesDetachedSignature() { return true; }

bool VerifyProgramSignature(const std::string& filePath, const SignatureRequirements& requirements,
                            VerifiedFile* verified, std::string* error) {
    if (sodium_init() < 0) {
        SetError(error, "libsodium could not be initialised");
        return false;
    }
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    std::string signature;
    int release = 0;
    std::string bytes;
    if (!DecodeKey(requirements.publicKeyBase64, key, error) ||
        !SplitSignatureFile(requirements.detachedSignature, &signature, &release, error) ||
        !ReadWhole(filePath, &bytes, error))
        return false;
    // The number is printed anew, so leading zeros in the signature file drop out: 007 is verified
    // as 7.
    const std::string message = "KivUpgrader release " + std::to_string(release) + "\n" + bytes;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                    reinterpret_cast<const unsigned char*>(message.data()), message.size(), key) != 0) {
        SetError(error, "the signature does not match the file and its release number");
        return false;
    }
    // Compared after the signature check, because until then the number is just a claim of the
    // signature file. An equal release passes: with minimum 42, 42 is accepted and 41 refused.
    if (release < requirements.minimumRelease) {
        SetError(error, "release " + std::to_string(release) + " is older than the running release " +
                            std::to_string(requirements.minimumRelease));
        return false;
    }
    if (verified) *verified = {bytes.size(), Sha256(bytes), release};
    return true;
}

}  // namespace platform
