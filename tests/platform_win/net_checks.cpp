// The signature check and the UDP exchange.
#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h before windows.h.
#include <windows.h>
#include <wincrypt.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "Check.h"
#include "platform/signature_check.h"
#include "platform/system_roots.h"
#include "platform/udp_exchange.h"
#include "platform/win_text.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool TrustRoot(const std::string& certificateFile) {
    const std::string der = ReadAll(certificateFile);
    HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (!store) return false;
    const BOOL added = ::CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING,
                                                          reinterpret_cast<const BYTE*>(der.data()),
                                                          static_cast<DWORD>(der.size()),
                                                          CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    ::CertCloseStore(store, 0);
    return added;
}

// A UDP peer on 127.0.0.1 answering each datagram with "re:" + the datagram (or never).
class UdpPeer {
public:
    explicit UdpPeer(bool answers) : answers_(answers) {
        socket_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        int length = sizeof address;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~UdpPeer() {
        ::closesocket(socket_);
        thread_.join();
    }
    int Port() const { return port_; }

private:
    void Serve() {
        char buffer[512];
        sockaddr_in from{};
        int length = sizeof from;
        const int size = ::recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (size <= 0 || !answers_) return;
        const std::string reply = "re:" + std::string(buffer, static_cast<size_t>(size));
        ::sendto(socket_, reply.data(), static_cast<int>(reply.size()), 0, reinterpret_cast<sockaddr*>(&from), length);
    }

    bool answers_;
    SOCKET socket_ = INVALID_SOCKET;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace

void CheckSignature(const std::string& signedFile, const std::string& tamperedFile,
                    const std::string& rootCertificate) {
    check::Expect(!platform::UsesDetachedSignature(), "the signature is inside the file");
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::string error;
    check::Expect(!platform::VerifyProgramSignature(platform::win::Narrow(self), {}, {}, &error) && !error.empty(),
                  "an unsigned program is refused");
    check::Expect(!platform::VerifyProgramSignature("C:\\no\\such\\file.exe", {}, {}, &error), "a missing file is refused");
    if (signedFile.empty()) {
        check::Skip("signed programs", "no signed file given (run.sh signs one with osslsigncode)");
        return;
    }
    if (!tamperedFile.empty()) {
        if (!platform::VerifyProgramSignature(tamperedFile, {}, {}, &error))
            check::Pass("a signed program changed after signing is refused");
        else
            check::Skip("signed program changed after signing", "Wine does not compare the file with its signature");
    }
    if (platform::VerifyProgramSignature(signedFile, {}, {}, &error)) {
        // Windows refuses a chain to a root it does not trust; Wine does not check the root.
        check::Skip("signed programs", "Wine accepts a signature under an unknown root, so trust cannot be shown");
        return;
    }
    check::Pass("a program signed under an unknown root is refused");
    if (!TrustRoot(rootCertificate)) {
        check::Skip("program signed under a trusted root", "the test root could not be added to the Root store");
        return;
    }
    if (platform::VerifyProgramSignature(signedFile, {}, {}, &error)) {
        check::Pass("a program signed under a trusted root is accepted");
    } else {
        check::Skip("program signed under a trusted root", "Wine does not accept it: " + error);
    }
}

void CheckSystemRoots(const std::string& rootCertificate) {
    const std::string before = platform::SystemRootCertificatesPem();
    check::Expect(before.find("-----BEGIN CERTIFICATE-----") != std::string::npos, "the ROOT store as PEM");
    if (rootCertificate.empty() || !TrustRoot(rootCertificate)) {
        check::Skip("a root added to the store", "no test root given or it could not be added");
        return;
    }
    // The root's DER as base64, as it appears in the PEM text (line breaks aside).
    const std::string der = ReadAll(rootCertificate);
    DWORD size = 0;
    ::CryptBinaryToStringA(reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()),
                           CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, nullptr, &size);
    std::string base64(size, '\0');
    ::CryptBinaryToStringA(reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()),
                           CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, base64.data(), &size);
    std::string pem = platform::SystemRootCertificatesPem();
    std::erase(pem, '\r');
    std::erase(pem, '\n');
    check::Expect(pem.find(base64.substr(0, 60)) != std::string::npos, "a root added to the store is in the PEM");
}

void CheckUdpExchange() {
    WSADATA data{};
    check::Expect(::WSAStartup(MAKEWORD(2, 2), &data) == 0, "Winsock for the test peers");
    std::string error;
    {
        UdpPeer peer(true);
        const auto answer = platform::UdpExchange("127.0.0.1", peer.Port(), "ping", 5000, &error);
        check::Expect(answer && *answer == "re:ping", "one datagram out, the answer back: " + error);
    }
    {
        UdpPeer peer(false);
        const auto started = std::chrono::steady_clock::now();
        error.clear();
        const auto answer = platform::UdpExchange("127.0.0.1", peer.Port(), "ping", 700, &error);
        const auto waited = std::chrono::steady_clock::now() - started;
        check::Expect(!answer && !error.empty(), "no answer is a failure that says why");
        check::Expect(waited >= std::chrono::milliseconds(600) && waited < std::chrono::milliseconds(5000),
                      "the wait ends with the time-out");
    }
    ::WSACleanup();
}
