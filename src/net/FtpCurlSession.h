#pragma once

#include <curl/curl.h>

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>

#include "net/CurlGlobal.h"
#include "net/FtpReply.h"
#include "net/FtpWorkEvent.h"
#include "net/HttpTrust.h"

class BandwidthBudget;

// Where and how to log in; texts already in the bytes of the control connection.
struct FtpLogin {
    QString host;
    int port = 21;
    QByteArray user;
    QByteArray password;
};

// Explicit TLS (AUTH TLS, then protected data connections) with the server's certificate
// checked against the system roots plus extraCaFile; when tls is on, a server that refuses
// it or cannot be verified fails the login, never falls back to plain FTP.
struct FtpSecurity {
    bool tls = false;
    QString extraCaFile;  // PEM file of further trusted certificates (setup.ini Http/CaBundle)
};

// connectSeconds bounds the TCP connect and login. A server that sends nothing back for
// stallSeconds (no reply on the control connection, no byte on the data connection) is
// given up as dead: curl's server-response time-out and its low-speed limit of 1 byte/s
// over that time.
struct FtpTimeouts {
    long connectSeconds = 15;
    long stallSeconds = 60;
};

// What one curl request does. The path is percent-encoded and starts with '/'; a path
// ending with '/' names a folder.
struct FtpRequest {
    QByteArray path = QByteArrayLiteral("/");
    bool noBody = false;          // commands only, no data connection
    bool listNames = false;       // NLST of the folder
    QByteArray listCommand;       // another listing of the folder than LIST ("MLSD")
    bool append = false;          // APPE instead of STOR
    QIODevice* source = nullptr;  // upload from here
    qint64 sourceSize = -1;
    qint64 maxSendBytesPerSecond = 0;  // 0: as fast as the line goes
    QIODevice* sink = nullptr;         // download into here
    qint64 expectedSize = -1;          // announced in the Begin event of a download, which stops past it
    QList<QByteArray> postQuote;       // raw commands after the request; their refusals are only recorded
};

// One curl easy handle with its cached control connection. curl opens the connection on
// the first request and reuses it, logged in, for every later request with the same
// login; it changes folders itself from the request's path.
//
// Requests run through a multi handle polled at least every 50 ms rather than through
// curl_easy_perform: curl 7.88 at times starts the passive data connection only when its
// 1 s poll ends, which would add a second to many of the 1 MiB parts of an upload.
class FtpCurlSession {
public:
    FtpCurlSession();
    ~FtpCurlSession();
    FtpCurlSession(const FtpCurlSession&) = delete;
    FtpCurlSession& operator=(const FtpCurlSession&) = delete;

    // Keeps login and time-outs for the requests to come; connects nothing yet.
    void Open(FtpLogin login, FtpTimeouts timeouts, const FtpSecurity& security = {});
    // Closes the cached connection (QUIT when it is still alive) and forgets the login.
    void Close();

    void SetWorkCallback(FtpWorkCallback callback) { work_ = std::move(callback); }
    // The budget every transfer of the process draws from (null: none). While it holds a
    // transfer back, the disconnect request and the work callback are still asked.
    void SetBudget(BandwidthBudget* budget) { budget_ = budget; }
    void RequestDisconnect() { disconnectRequested_.store(true); }
    bool DisconnectRequested() const { return disconnectRequested_.load(); }
    void ClearDisconnectRequest() { disconnectRequested_.store(false); }

    // Runs one request. Returns curl's result; throws only what the work callback threw.
    CURLcode Perform(const FtpRequest& request);

    const FtpReplyLog& Log() const { return log_; }
    long OsErrno() const { return osErrno_; }
    QString CurlErrorText(CURLcode code) const;
    // A read or write error of the local device that stopped the last request.
    const QString& LocalError() const { return localError_; }
    // The last download was stopped on receiving more than its expected size; Overrun()
    // tells how many bytes had come by then.
    bool Overran() const { return overrun_ > 0; }
    qint64 Overrun() const { return overrun_; }
    qint64 OverrunLimit() const { return overrunLimit_; }
    qint64 TransferredBytes() const { return lastBytes_; }

private:
    static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self);
    static int OnProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);
    static size_t OnRead(char* buffer, size_t size, size_t count, void* self);
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);
    static size_t OnDiscard(char* data, size_t size, size_t count, void* self);

    CURLcode Drive();
    void ApplyBaseOptions();
    void ApplyRequestOptions(const FtpRequest& request);
    bool Report(FtpWorkEvent::Kind kind, qint64 bytes, qint64 total);
    // Whether a transfer held back by the budget must stop; the held stop ends the request
    // as a progress callback's abort does.
    bool HeldStopped();

    // CURL and CURLM are both void to C++, so each needs its own deleter type.
    struct MultiDeleter {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };
    // The multi handle holds the connection cache; it outlives the easy handle's requests.
    std::unique_ptr<CURLM, MultiDeleter> multi_;
    CurlEasyPtr handle_;
    FtpLogin login_;
    FtpTimeouts timeouts_;
    std::optional<HttpTrust> trust_;  // set when the session speaks TLS
    QByteArray url_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    curl_slist* postQuote_ = nullptr;

    FtpWorkCallback work_;
    BandwidthBudget* budget_ = nullptr;
    bool heldStop_ = false;
    std::atomic<bool> disconnectRequested_{false};
    FtpReplyLog log_;
    const FtpRequest* request_ = nullptr;
    qint64 lastBytes_ = 0;
    qint64 written_ = 0;
    qint64 overrun_ = 0;
    qint64 overrunLimit_ = 0;
    qint64 lastTotal_ = -1;
    long osErrno_ = 0;
    QString localError_;
    std::exception_ptr callbackError_;
};
