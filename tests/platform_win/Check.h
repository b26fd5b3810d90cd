#pragma once

#include <string>

// A very small test harness: the Windows cross build has no test framework.
namespace check {

void Expect(bool condition, const std::string& what);
void Skip(const std::string& what, const std::string& reason);
void Pass(const std::string& what);
int Failures();

// Runs fn as one named case; an exception is a failure.
template <typename F>
void Case(const char* name, F fn);

void Begin(const char* name);
void End(const char* name);

template <typename F>
void Case(const char* name, F fn) {
    Begin(name);
    try {
        fn();
    } catch (const std::exception& e) {
        Expect(false, std::string("exception: ") + e.what());
    }
    End(name);
}

}  // namespace check

// The checks, one function per platform service.
void CheckSingleInstance(const std::wstring& self);
void CheckProgramStart(const std::wstring& self, const std::string& signedFile, const std::string& pin);
void CheckSecretProtection();
void CheckAutostart();
// Copies of this program made by run.sh: signed by the maker's signer (the pin names its key),
// by another signer under the same root (otherPin names its key), changed after signing, with
// data appended after the signature and with data hidden inside the certificate table.
struct SignedFiles {
    std::string signedFile, otherSigner, tampered, appended, padded, root, pin, otherPin;
};
void CheckSignature(const SignedFiles& files);
void CheckPrivilege();
void CheckUdpExchange();
void CheckSystemRoots(const std::string& rootCertificate);
void CheckDefaults();
void CheckPrivateFiles();
void CheckServiceOutsideManager();
void CheckDriveConnection();
// The test service run.sh registers: returns the service's exit code.
int ServiceChild(const std::wstring& file);
void CheckLocalChannel();
