#include "net/HttpError.h"

#include <system_error>

namespace {

QString WinHttpText(long number) {
    using namespace HttpErrorNumbers;
    switch (number) {
        case kTimedOut:
            return QStringLiteral("The operation timed out");
        case kNameNotResolved:
            return QStringLiteral("The server name or address could not be resolved");
        case kCanceled:
            return QStringLiteral("The operation has been canceled");
        case kCannotConnect:
            return QStringLiteral("A connection with the server could not be established");
        case kConnectionAborted:
            return QStringLiteral("The connection with the server was terminated abnormally");
        case kRedirectFailed:
            return QStringLiteral("The redirect failed");
        case kSecureFailure:
            return QStringLiteral("A security error occurred");
        default:
            return QStringLiteral("The server returned an invalid or unrecognized response");
    }
}

bool IsTlsFailure(CURLcode code) {
    switch (code) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
            return true;
        default:
            return false;
    }
}

long FallbackNumber(CURLcode code) {
    using namespace HttpErrorNumbers;
    if (IsTlsFailure(code)) return kSecureFailure;
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return kTimedOut;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return kNameNotResolved;
        case CURLE_ABORTED_BY_CALLBACK:
            return kCanceled;
        case CURLE_COULDNT_CONNECT:
            return kCannotConnect;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
            return kConnectionAborted;
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return kRedirectFailed;
        default:
            return kInvalidResponse;
    }
}

QString SystemText(long number) { return QString::fromLocal8Bit(std::system_category().message(int(number))); }

// The system error behind a failed send or receive, read from curl's text ("Recv
// failure: Connection reset by peer"), or 0.
long ErrnoFromDetail(const QString& detail) {
    constexpr long kLastErrno = 200;
    for (long number = 1; number <= kLastErrno; ++number)
        if (detail.endsWith(SystemText(number))) return number;
    return 0;
}

// The system error of the failure, or 0. Only a failed connect, send or receive comes
// from a system call. curl's CURLINFO_OS_ERRNO is the last error it saw, and closing a
// broken TLS connection overwrites the receive error (with EPIPE of the close_notify it
// tries to send), so for send and receive the number must agree with curl's own text.
long SystemErrorOf(CURLcode code, long osErrno, const QString& detail) {
    if (code == CURLE_COULDNT_CONNECT) return osErrno;
    if (code != CURLE_SEND_ERROR && code != CURLE_RECV_ERROR) return 0;
    if (osErrno != 0 && detail.endsWith(SystemText(osErrno))) return osErrno;
    return ErrnoFromDetail(detail);
}

}  // namespace

HttpTransportError::HttpTransportError(long errorNumber, const QString& description)
    : AppError(QStringLiteral("Error sending data: (%1) %2").arg(errorNumber).arg(description)), number_(errorNumber) {}

HttpAborted::HttpAborted()
    : HttpTransportError(HttpErrorNumbers::kCanceled, WinHttpText(HttpErrorNumbers::kCanceled)) {}

HttpTransportError TransportErrorFromCurl(CURLcode code, long osErrno, const QString& detail) {
    if (const long number = SystemErrorOf(code, osErrno, detail); number != 0)
        return HttpTransportError(number, SystemText(number));
    const long number = FallbackNumber(code);
    QString text = WinHttpText(number);
    // The certificate or protocol problem is what an administrator needs to see.
    const bool detailHelps = number == HttpErrorNumbers::kSecureFailure ||
                             number == HttpErrorNumbers::kInvalidResponse ||
                             number == HttpErrorNumbers::kRedirectFailed;
    if (detailHelps && !detail.isEmpty()) text += QStringLiteral(": ") + detail;
    return HttpTransportError(number, text);
}

HttpTransportError TimedOutError() {
    return HttpTransportError(HttpErrorNumbers::kTimedOut, WinHttpText(HttpErrorNumbers::kTimedOut));
}
