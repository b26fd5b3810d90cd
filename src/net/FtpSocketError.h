#pragma once

#include <curl/curl.h>

#include "base/AppError.h"

// A failure of the connection itself, reported as
//   "Socket Error # " + error number + CR LF + description
// Callers tell network failures from refusals by this type.
//
// The number is the system's own (errno, or the Winsock code on Windows) whenever curl
// knows it (CURLINFO_OS_ERRNO); the description is then the system's text for it.
// Where curl knows no system error (a peer that closed the connection cleanly in the
// middle of a transfer, a time-out counted by curl, a transfer aborted by us), the
// Winsock number and text of the same event are used on every system:
//   10053 "Software caused connection abort."  transfer aborted (stop, disconnect request)
//   10054 "Connection reset by peer."          connection lost, transfer cut short
//   10060 "Connection timed out."              connect or stall time-out
//   10061 "Connection refused."                nobody listens on the port
//   11001 "Host not found."                    the host name does not resolve
class FtpSocketError : public AppError {
public:
    FtpSocketError(long errorNumber, const QString& description);
    long ErrorNumber() const noexcept { return number_; }

private:
    long number_;
};

namespace FtpSocketErrors {
constexpr long kAborted = 10053;
constexpr long kReset = 10054;
constexpr long kTimedOut = 10060;
constexpr long kRefused = 10061;
constexpr long kHostNotFound = 11001;
}  // namespace FtpSocketErrors

// True for the curl results that mean the connection failed rather than the server
// refusing a command.
bool IsCurlSocketFailure(CURLcode code);
// The error for such a result; osErrno is curl's CURLINFO_OS_ERRNO (0 when unknown).
FtpSocketError SocketErrorFromCurl(CURLcode code, long osErrno);
// True when the system error number says the line itself went away (a reset, an abort, a
// broken pipe, a time-out, an unreachable network), whatever curl made of it.
bool IsLineLossErrno(long osErrno);
// The error for a transfer that we aborted (stop or disconnect request).
FtpSocketError AbortedSocketError();
