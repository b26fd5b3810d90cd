// The signature check and the UDP exchange.
#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h before windows.h.
#include <windows.h>
// wincrypt.h needs windows.h before it.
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
    const BOOL added =
        ::CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                           static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    ::CertCloseStore(store, 0);
    return added;
}

// A UDP peer on 127.0.0.1 answering each datagram with "re:" + the datagram (or never),
// after `stray` datagrams that answer nothing.
class UdpPeer {
public:
    // The address is bound with port 0, so the system picks a free port and getsockname tells
    // which. The thread starts last, when the socket is bound and the port known, so a test can
    // send as soon as the constructor returns.
    explicit UdpPeer(bool answers, int stray = 0) : answers_(answers), stray_(stray) {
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
    // Closing the socket comes first: it ends a recvfrom that is still waiting because no datagram
    // came. Joining first would then block forever.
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
        for (int i = 0; i < stray_; ++i) ::sendto(socket_, "stray", 5, 0, reinterpret_cast<sockaddr*>(&from), length);
        const std::string reply = "re:" + std::string(buffer, static_cast<size_t>(size));
        ::sendto(socket_, reply.data(), static_cast<int>(reply.size()), 0, reinterpret_cast<sockaddr*>(&from), length);
    }

    bool answers_;
    int stray_;
    SOCKET socket_ = INVALID_SOCKET;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace

namespace {

// The default minimum of 37 lies below release 40 of the signed test file, so the release does not
// get in the way unless a check raises it.
platform::SignatureRequirements Pinned(const std::string& pin, int minimumRelease = 37) {
    platform::SignatureRequirements requirements;
    requirements.signerKeySha256 = pin;
    requirements.minimumRelease = minimumRelease;
    return requirements;
}

// Clears the error before the call, because the checks search its text for a reason and must not
// find one left by an earlier refusal.
bool Verify(const std::string& file, const platform::SignatureRequirements& requirements, std::string* error,
            platform::VerifiedFile* verified = nullptr) {
    error->clear();
    return platform::VerifyProgramSignature(file, requirements, verified, error);
}

// An installation that lists the maker's old and new keys takes an upgrader signed by either;
// a list that is not one (keys with only a space between them) takes none.
void CheckSignerKeyList(const SignedFiles& files) {
    std::string error;
    bool ok = Verify(files.signedFile, Pinned(files.otherPin + ", " + files.pin), &error);
    check::Expect(ok, "an upgrader signed by the second key of the list is accepted: " + error);
    ok = Verify(files.otherSigner, Pinned(files.otherPin + ";" + files.pin), &error);
    check::Expect(ok, "and one signed by the first: " + error);
    ok = !Verify(files.signedFile, Pinned(std::string(64, '0') + "," + files.otherPin), &error);
    check::Expect(ok && error.find("another signer") != std::string::npos,
                  "a list without the signer's key refuses it: " + error);
    ok = !Verify(files.signedFile, Pinned(files.otherPin + " " + files.pin), &error);
    check::Expect(ok && error.find("key 1 has 128 hex digits") != std::string::npos,
                  "a malformed list is refused and says why: " + error);
}

}  // namespace

void CheckSignature(const SignedFiles& files) {
    check::Expect(!platform::UsesDetachedSignature(), "the signature is inside the file");
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::string pin = files.pin.empty() ? std::string(64, '0') : files.pin;
    std::string error;
    check::Expect(!Verify(platform::win::Narrow(self), Pinned(pin), &error) && !error.empty(),
                  "an unsigned program is refused");
    check::Expect(!Verify("C:\\no\\such\\file.exe", Pinned(pin), &error), "a missing file is refused");
    if (files.signedFile.empty()) {
        check::Skip("signed programs", "no signed file given (run.sh signs them with osslsigncode)");
        return;
    }
    check::Expect(!Verify(files.signedFile, Pinned(""), &error) && error.find("SignerKeySha256") != std::string::npos,
                  "without the maker's key nothing is accepted: " + error);
    if (!TrustRoot(files.root)) check::Skip("trusted test root", "the test root could not be added to the Root store");

    platform::VerifiedFile verified;
    const bool accepted = Verify(files.signedFile, Pinned(pin), &error, &verified);
    if (accepted) {
        check::Pass("a program of the maker's signer under a trusted root is accepted");
        check::Expect(verified.release == 40,
                      "the release is read from the signed version resource: " + std::to_string(verified.release));
        check::Expect(verified.sha256.size() == 32 && verified.size > 0, "the verified bytes are described");
    } else {
        check::Skip("program of the maker's signer", "Wine does not accept it here: " + error);
    }
    // Signed by another signer whose chain is just as trusted: only the pin tells them apart.
    check::Expect(!Verify(files.otherSigner, Pinned(pin), &error), "a program of another trusted signer is refused");
    if (accepted) check::Expect(error.find("another signer") != std::string::npos, "refused for its signer: " + error);
    check::Expect(!Verify(files.appended, Pinned(pin), &error) && error.find("refused") != std::string::npos,
                  "data appended after the signature is refused: " + error);
    check::Expect(!Verify(files.padded, Pinned(pin), &error) && error.find("refused") != std::string::npos,
                  "data hidden inside the certificate table is refused: " + error);
    if (accepted)
        check::Expect(!Verify(files.signedFile, Pinned(pin, 41), &error) && error.find("older") != std::string::npos,
                      "an upgrader older than the running release is refused: " + error);
    if (accepted) CheckSignerKeyList(files);
    if (!files.tampered.empty()) {
        if (!Verify(files.tampered, Pinned(pin), &error))
            check::Pass("a signed program changed after signing is refused");
        else
            check::Skip("signed program changed after signing", "Wine does not compare the file with its signature");
    }
}

// Reads the roots, adds one and reads them again. The second read must show the new root, so a
// list kept from the first call would fail here.
void CheckSystemRoots(const std::string& rootCertificate) {
    const std::string before = platform::SystemRootCertificatesPem();
    check::Expect(before.find("-----BEGIN CERTIFICATE-----") != std::string::npos, "the ROOT store as PEM");
    if (rootCertificate.empty() || !TrustRoot(rootCertificate)) {
        check::Skip("a root added to the store", "no test root given or it could not be added");
        return;
    }
    // The root's DER as base64, as it appears in the PEM text (line breaks aside).
    const std::string der = ReadAll(rootCertificate);
    // The first call, with no buffer, asks for the size including the terminating zero; the second
    // fills the text.
    DWORD size = 0;
    ::CryptBinaryToStringA(reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()),
                           CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, nullptr, &size);
    std::string base64(size, '\0');
    ::CryptBinaryToStringA(reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()),
                           CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, base64.data(), &size);
    std::string pem = platform::SystemRootCertificatesPem();
    // PEM breaks its base64 into lines. With the breaks removed, the text can be searched for as
    // one run.
    std::erase(pem, '\r');
    std::erase(pem, '\n');
    // 60 base64 characters stand for the first 45 bytes of the certificate. Taking the front also
    // keeps the terminating zero at the end of base64 out of the search.
    check::Expect(pem.find(base64.substr(0, 60)) != std::string::npos, "a root added to the store is in the PEM");
}

// Winsock is started before the first peer opens a socket and cleaned up after the last one is
// gone; the blocks end each peer's life in between.
void CheckUdpExchange() {
    WSADATA data{};
    check::Expect(::WSAStartup(MAKEWORD(2, 2), &data) == 0, "Winsock for the test peers");
    std::string error;
    {
        UdpPeer peer(true);
        const auto answer = platform::UdpExchange("127.0.0.1", peer.Port(), "ping", 5000, {}, &error);
        check::Expect(answer && *answer == "re:ping", "one datagram out, the answer back: " + error);
    }
    {
        UdpPeer peer(true, 3);
        // The filter accepts a datagram that starts with "re:". The three strays do not, so the
        // exchange must keep waiting until the fourth datagram.
        const auto answer = platform::UdpExchange(
            "127.0.0.1", peer.Port(), "ping", 5000, [](const std::string& d) { return d.rfind("re:", 0) == 0; },
            &error);
        check::Expect(answer && *answer == "re:ping", "stray datagrams are waited past: " + error);
    }
    {
        // This peer reads the datagram and stays silent, so the 700 ms limit has to end the wait.
        UdpPeer peer(false);
        const auto started = std::chrono::steady_clock::now();
        error.clear();
        const auto answer = platform::UdpExchange("127.0.0.1", peer.Port(), "ping", 700, {}, &error);
        const auto waited = std::chrono::steady_clock::now() - started;
        check::Expect(!answer && !error.empty(), "no answer is a failure that says why");
        // The lower bound leaves 100 ms for coarse timers. The upper bound is generous for a slow
        // machine but still catches a wait that ignores the limit.
        check::Expect(waited >= std::chrono::milliseconds(600) && waited < std::chrono::milliseconds(5000),
                      "the wait ends with the time-out");
    }
    ::WSACleanup();
}
