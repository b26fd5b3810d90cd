#pragma once

#include <curl/curl.h>

#include "base/AppError.h"

// A request that got no complete answer, reported as
//   "Error sending data: (" + error number + ") " + description
// Callers tell network failures from other failures by the text "Error sending data".
//
// The number is the system's own (errno, or the Winsock code on Windows) when a connect,
// send or receive failed in a system call that curl reports (CURLINFO_OS_ERRNO, checked
// against curl's text); the description is then the system's text for it. Otherwise the WinHTTP number and text
// of the same event are used on every system, with curl's detail where it adds one:
//   12002 "The operation timed out"                      connect or stall time-out
//   12007 "The server name or address could not be resolved"
//   12017 "The operation has been canceled"              aborted by us (HttpAborted)
//   12029 "A connection with the server could not be established"
//   12030 "The connection with the server was terminated abnormally"
//                                                          answer cut short or lost
//   12156 "The redirect failed"                           too many or refused redirects
//   12175 "A security error occurred"                     TLS handshake or certificate
//   12152 "The server returned an invalid or unrecognized response"  anything else
class HttpTransportError : public AppError {
public:
    HttpTransportError(long errorNumber, const QString& description);
    long ErrorNumber() const noexcept { return number_; }

private:
    long number_;
};

// A request aborted by a progress callback or by an abort request. The HTTP stores
// report their stop marker for it; anyone else sees a transport failure.
class HttpAborted : public HttpTransportError {
public:
    HttpAborted();
};

namespace HttpErrorNumbers {
constexpr long kTimedOut = 12002;
constexpr long kNameNotResolved = 12007;
constexpr long kCanceled = 12017;
constexpr long kCannotConnect = 12029;
constexpr long kConnectionAborted = 12030;
constexpr long kInvalidResponse = 12152;
constexpr long kRedirectFailed = 12156;
constexpr long kSecureFailure = 12175;
}  // namespace HttpErrorNumbers

// The error for a failed curl request; osErrno is CURLINFO_OS_ERRNO (0 when unknown),
// detail curl's error buffer (may be empty).
HttpTransportError TransportErrorFromCurl(CURLcode code, long osErrno, const QString& detail);
// The error for a request that waited longer than its time-out for a byte to move.
HttpTransportError TimedOutError();
