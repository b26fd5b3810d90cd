/*
 * Maps a curl result and an optional system error number to one FtpSocketError.
 * SocketErrorFromCurl prefers the system's number and text; without a usable one, FallbackNumber
 * picks a Winsock number and WinsockText its description. The two classifiers judge different
 * inputs: IsCurlSocketFailure the curl result, IsLineLossErrno the system number.
 */
#include "net/FtpSocketError.h"

#include <cerrno>
#include <system_error>

namespace {

QString WinsockText(long number) {
    switch (number) {
        case FtpSocketErrors::kAborted:
            return QStringLiteral("Software caused connection abort.");
        case FtpSocketErrors::kTimedOut:
            return QStringLiteral("Connection timed out.");
        case FtpSocketErrors::kRefused:
            return QStringLiteral("Connection refused.");
        case FtpSocketErrors::kHostNotFound:
            return QStringLiteral("Host not found.");
        // FallbackNumber yields kReset for the remaining results, which lands here. A new number
        // added there needs its own case, or it is described as a reset.
        default:
            return QStringLiteral("Connection reset by peer.");
    }
}

long FallbackNumber(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_FTP_CANT_GET_HOST:
            return FtpSocketErrors::kHostNotFound;
        case CURLE_COULDNT_CONNECT:
            return FtpSocketErrors::kRefused;
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_FTP_ACCEPT_TIMEOUT:
            return FtpSocketErrors::kTimedOut;
        case CURLE_ABORTED_BY_CALLBACK:
            return FtpSocketErrors::kAborted;
        default:
            return FtpSocketErrors::kReset;
    }
}

}  // namespace

FtpSocketError::FtpSocketError(long errorNumber, const QString& description)
    : AppError(QStringLiteral("Socket Error # %1\r\n%2").arg(errorNumber).arg(description)), number_(errorNumber) {}

// Results not listed, such as a denied login, return false. An abort by our own callback counts as
// a connection failure too.
bool IsCurlSocketFailure(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_FTP_CANT_GET_HOST:
        case CURLE_FTP_ACCEPT_TIMEOUT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_ABORTED_BY_CALLBACK:
            return true;
        default:
            return false;
    }
}

FtpSocketError SocketErrorFromCurl(CURLcode code, long osErrno) {
    // A time-out or an abort is curl's own decision; an errno left from the last
    // system call would describe something else.
    const bool curlDecided = code == CURLE_OPERATION_TIMEDOUT || code == CURLE_ABORTED_BY_CALLBACK;
    // On Linux, CURLE_RECV_ERROR with errno 104 gives "Socket Error # 104" and the system's text,
    // while with 0 it gives 10054. CURLE_OPERATION_TIMEDOUT gives 10060 even if errno is 104.
    if (osErrno != 0 && !curlDecided)
        return FtpSocketError(osErrno, QString::fromLocal8Bit(std::system_category().message(int(osErrno))));
    const long number = FallbackNumber(code);
    return FtpSocketError(number, WinsockText(number));
}

// A refused connection is in neither list, since nothing was established that could be lost; 0,
// the unknown number, gives false as well.
bool IsLineLossErrno(long osErrno) {
#ifdef _WIN32
    // The Winsock numbers: WSAENETDOWN .. WSAECONNRESET, WSAESHUTDOWN, WSAETIMEDOUT,
    // WSAEHOSTUNREACH.
    switch (osErrno) {
        case 10050:
        case 10051:
        case 10052:
        case 10053:
        case 10054:
        case 10058:
        case 10060:
        case 10065:
            return true;
        default:
            return false;
    }
#else
    switch (osErrno) {
        case ECONNRESET:
        case ECONNABORTED:
        case EPIPE:
        case ETIMEDOUT:
        case ENETDOWN:
        case ENETUNREACH:
        case ENETRESET:
        case EHOSTUNREACH:
            return true;
        default:
            return false;
    }
#endif
}

// Passing 0 states that no system error is involved, so the result is number 10053 with its fixed
// text.
FtpSocketError AbortedSocketError() { return SocketErrorFromCurl(CURLE_ABORTED_BY_CALLBACK, 0); }
