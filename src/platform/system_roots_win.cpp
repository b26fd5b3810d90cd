/*
 * Walks the Windows ROOT store and joins its certificates into one PEM text, leaving out a
 * certificate that cannot be encoded.
 */
#include "platform/system_roots.h"

#include <windows.h>
// wincrypt.h needs windows.h before it.
#include <wincrypt.h>

namespace platform {

namespace {

std::string Pem(const CERT_CONTEXT& certificate) {
    DWORD size = 0;
    const DWORD flags = CRYPT_STRING_BASE64HEADER;
    if (!::CryptBinaryToStringA(certificate.pbCertEncoded, certificate.cbCertEncoded, flags, nullptr, &size)) return {};
    std::string text(size, '\0');
    if (!::CryptBinaryToStringA(certificate.pbCertEncoded, certificate.cbCertEncoded, flags, text.data(), &size))
        return {};
    // The size from the first call counts the terminating null, the one from the second does not,
    // so this cuts the null off the text.
    text.resize(size);
    return text;
}

}  // namespace

std::string SystemRootCertificatesPem() {
    HCERTSTORE store = ::CertOpenSystemStoreW(0, L"ROOT");
    if (!store) return {};
    std::string pem;
    // Each call frees the context passed to it, so the loop frees none itself.
    for (const CERT_CONTEXT* c = ::CertEnumCertificatesInStore(store, nullptr); c;
         c = ::CertEnumCertificatesInStore(store, c)) {
        pem += Pem(*c);
    }
    ::CertCloseStore(store, 0);
    return pem;
}

}  // namespace platform
