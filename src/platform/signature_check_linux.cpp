#include "platform/signature_check.h"

#include <sodium.h>

#include <fstream>
#include <iterator>

namespace platform {
namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

bool DecodeKey(const std::string& base64, unsigned char (&key)[crypto_sign_PUBLICKEYBYTES], std::string* error) {
    size_t length = 0;
    if (base64.empty()) {
        SetError(error, "no public key for the update signature ([Update] PublicKey of setup.ini)");
        return false;
    }
    if (sodium_base642bin(key, sizeof key, base64.data(), base64.size(), " \r\n\t", &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != sizeof key) {
        SetError(error, "the public key for the update signature is not base64 of 32 bytes");
        return false;
    }
    return true;
}

}  // namespace

bool UsesDetachedSignature() { return true; }

bool VerifyProgramSignature(const std::string& filePath, const std::string& detachedSignature,
                            const std::string& publicKeyBase64, std::string* error) {
    if (sodium_init() < 0) {
        SetError(error, "libsodium could not be initialised");
        return false;
    }
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    if (!DecodeKey(publicKeyBase64, key, error)) return false;
    if (detachedSignature.size() != crypto_sign_BYTES) {
        SetError(error, "the signature is not " + std::to_string(crypto_sign_BYTES) + " bytes long");
        return false;
    }
    std::ifstream in(filePath, std::ios::binary);
    if (!in) {
        SetError(error, "cannot read " + filePath);
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        SetError(error, "cannot read " + filePath);
        return false;
    }
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(detachedSignature.data()),
                                    reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), key) != 0) {
        SetError(error, "the signature does not match the file");
        return false;
    }
    return true;
}

}  // namespace platform
