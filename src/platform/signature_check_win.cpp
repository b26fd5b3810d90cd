/*
 * Decides whether a downloaded program is accepted, and hands back the size, digest and release of
 * what it accepted. VerifyProgramSignature parses the key list, reads the file into memory, checks
 * that copy's layout, has the system verify the signature, matches the signer's key and compares
 * the release. One handle that denies writing and deleting stays open throughout, so the steps
 * that go back to the path see the same file as the bytes in memory. A failing step ends the check
 * with false, and *verified is written only after the last one.
 */
#include "platform/signature_check.h"

#include "platform/pe_image.h"
#include "platform/signer_key_list.h"
#include "platform/win_sha256.h"
#include "platform/win_text.h"
// windows.h first (win_text.h): the trust headers need its types.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

bool Fail(std::string* error, const std::string& text) {
    win::SetError(error, text);
    return false;
}

// Owns the handle alone: a copy would close it a second time, so copying is deleted.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

bool ReadAll(HANDLE file, std::string* bytes) {
    char buffer[65536];
    DWORD got = 0;
    // A successful read of 0 bytes is the end of the file; a failed read returns false and may
    // leave part of the file in *bytes.
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
        if (got == 0) return true;
        bytes->append(buffer, got);
    }
    return false;
}

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    // High half first, so byte 0xA7 becomes "a7". Lower case is required, because CheckSigner
    // compares this text with keys that ParseSignerKeyList has lowered.
    for (const unsigned char c : bytes) hex += {kDigits[c >> 4], kDigits[c & 15]};
    return hex;
}

// SHA-256 of the DER form of the signing certificate's public key.
bool SignerKeyDigest(HANDLE state, std::string* digest, std::string* error) {
    // The provider data, signer and certificate belong to the state: they are not freed here and
    // are valid only until CheckSigner closes it. Certificate 0 of the chain is the signer's own,
    // not an issuer's.
    CRYPT_PROVIDER_DATA* provider = ::WTHelperProvDataFromStateData(state);
    CRYPT_PROVIDER_SGNR* signer = provider ? ::WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* certificate = signer ? ::WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (!certificate || !certificate->pCert) return Fail(error, "the signer's certificate cannot be read");
    BYTE* encoded = nullptr;
    DWORD length = 0;
    // The encoded structure holds the algorithm as well as the key, and nothing else of the
    // certificate. A renewed certificate with the same key therefore keeps its digest.
    if (!::CryptEncodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO,
                               &certificate->pCert->pCertInfo->SubjectPublicKeyInfo, CRYPT_ENCODE_ALLOC_FLAG, nullptr,
                               &encoded, &length))
        return Fail(error, win::ErrorText("the signer's public key", ::GetLastError()));
    *digest = win::Sha256::Of(std::string(reinterpret_cast<const char*>(encoded), length));
    ::LocalFree(encoded);
    return !digest->empty() || Fail(error, "SHA-256 is not available");
}

// The system's check of the signature and of the whole chain, revocation included; then the
// signer held against the maker's keys.
bool CheckSigner(const std::wstring& path, HANDLE file, const std::vector<std::string>& keys, std::string* error) {
    WINTRUST_FILE_INFO info{};
    info.cbStruct = sizeof info;
    info.pcwszFilePath = path.c_str();
    info.hFile = file;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &info;
    // VERIFY leaves its state in hWVTStateData, which SignerKeyDigest needs afterwards; the CLOSE
    // call below frees it.
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // INVALID_HANDLE_VALUE as the window says that no user is present, so the check can run
    // without a desktop.
    const LONG status = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    std::string digest;
    bool ok = status == ERROR_SUCCESS;
    if (!ok) win::SetError(error, win::ErrorText("the program's signature is not trusted", static_cast<DWORD>(status)));
    ok = ok && SignerKeyDigest(data.hWVTStateData, &digest, error);
    // Reached after a failed verification too, since the state has to be released either way. The
    // digest is already a copy by then.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    // A signature the system trusts is not enough: any other publisher's valid signature ends
    // here.
    if (ok && std::find(keys.begin(), keys.end(), Hex(digest)) == keys.end())
        return Fail(error, "signed by another signer (public key SHA-256 " + Hex(digest) + ")");
    return ok;
}

// The third part of the file version (1.5.<release>.0) in the version resource.
bool ReleaseOf(const std::wstring& path, int* release, std::string* error) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::string block(size, '\0');
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The size is tested first, so an empty block is never queried. fixed points into block and
    // must not outlive it.
    if (size == 0 || !::GetFileVersionInfoW(path.c_str(), 0, size, block.data()) ||
        !::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed)
        return Fail(error, "the program has no version resource naming its release");
    *release = HIWORD(fixed->dwFileVersionLS);
    return true;
}

}  // namespace

bool UsesDetachedSignature() { return false; }

bool VerifyProgramSignature(const std::string& filePath, const SignatureRequirements& requirements,
                            VerifiedFile* verified, std::string* error) {
    std::vector<std::string> keys;
    std::string listError;
    // Parsed before the file is touched, so a missing or malformed list refuses every program.
    if (!ParseSignerKeyList(requirements.signerKeySha256, &keys, &listError)) return Fail(error, listError);
    const std::wstring path = win::Widen(filePath);
    // Nobody writes, replaces or deletes the file while it is checked.
    const FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string bytes;
    if (file.get() == INVALID_HANDLE_VALUE || !ReadAll(file.get(), &bytes))
        return Fail(error, win::ErrorText("cannot read " + filePath, ::GetLastError()));
    std::string why;
    if (!pe::OnlySignedBytes(bytes, &why)) return Fail(error, "refused: " + why);
    int release = 0;
    if (!CheckSigner(path, file.get(), keys, error) || !ReleaseOf(path, &release, error)) return false;
    // An equal release passes: with a minimum of 42, 42 is accepted and 41 refused.
    if (release < requirements.minimumRelease)
        return Fail(error, "release " + std::to_string(release) + " is older than the running release " +
                               std::to_string(requirements.minimumRelease));
    // Taken from the bytes in memory, not from a second read, so size and digest describe the same
    // content.
    const std::string digest = win::Sha256::Of(bytes);
    if (digest.empty()) return Fail(error, "SHA-256 is not available");
    if (verified) *verified = {bytes.size(), digest, release};
    return true;
}

}  // namespace platform
