#pragma once

// SHA-256 for the Windows sources of the platform layer (CNG), fed piece by piece.

#include "platform/win_text.h"
// windows.h first (win_text.h).
#include <bcrypt.h>

#include <string>

namespace platform::win {

class Sha256 {
public:
    Sha256() {
        if (::BCryptOpenAlgorithmProvider(&algorithm_, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0) algorithm_ = nullptr;
        if (algorithm_ && ::BCryptCreateHash(algorithm_, &hash_, nullptr, 0, nullptr, 0, 0) < 0) hash_ = nullptr;
    }
    ~Sha256() {
        if (hash_) ::BCryptDestroyHash(hash_);
        if (algorithm_) ::BCryptCloseAlgorithmProvider(algorithm_, 0);
    }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    bool Add(const void* bytes, unsigned long size) {
        return hash_ && ::BCryptHashData(hash_, static_cast<PUCHAR>(const_cast<void*>(bytes)), size, 0) >= 0;
    }
    // The 32 bytes of the digest; empty when the system could not make it.
    std::string Finish() {
        std::string digest(32, '\0');
        if (!hash_ || ::BCryptFinishHash(hash_, reinterpret_cast<PUCHAR>(digest.data()), 32, 0) < 0) return {};
        return digest;
    }

    static std::string Of(const std::string& bytes) {
        Sha256 sha;
        return sha.Add(bytes.data(), static_cast<unsigned long>(bytes.size())) ? sha.Finish() : std::string();
    }

private:
    BCRYPT_ALG_HANDLE algorithm_ = nullptr;
    BCRYPT_HASH_HANDLE hash_ = nullptr;
};

}  // namespace platform::win
