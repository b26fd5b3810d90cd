#pragma once

#include <curl/curl.h>

#include <QIODevice>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "net/CurlGlobal.h"
#include "net/HttpProxy.h"
#include "net/HttpTrust.h"
#include "net/HttpTypes.h"

class BandwidthBudget;
class HttpTransfer;

// How one named client is set up.
struct HttpClientConfig {
    QString name;
    int connectTimeoutMs = 60000;   // TCP connect and TLS handshake
    int sendTimeoutMs = 60000;      // longest silence while the body goes out
    int responseTimeoutMs = 60000;  // longest silence while waiting for and reading the answer
    QByteArray contentType;         // type of JSON and PUT bodies unless a custom header says otherwise
    HttpHeaders defaultHeaders;     // sent with every request (Accept, Accept-Language, ...)
    QByteArray userAgent;
    QString caBundle;                        // extra trusted certificates (PEM), added to the system roots
    QString systemCaFile;                    // empty: the system roots curl knows; tests name a file of their own
    qint64 maxBodyBytes = 16 * 1024 * 1024;  // cap of an answer read into memory
    QString proxy;                           // setup.ini [Http] Proxy; empty: the system's (HttpProxy)
    // Windows' TLS (Schannel) checks revocation strictly: a certificate whose revocation
    // server cannot be reached (a firewall blocking CRL and OCSP) fails the handshake. Best
    // effort still refuses a revoked certificate, and lets an unreachable server pass.
    bool revocationBestEffort = false;
};

// One HTTP(S) client over a curl easy handle, used by one thread at a time; the handle
// keeps its connections open between requests to the same host.
//
// An answer with any HTTP status is returned. A request that gets no complete answer
// throws HttpTransportError ("Error sending data: (n) ..."); one stopped by a progress
// callback or an abort request throws HttpAborted. Other failures (an answer over the
// memory cap, a local file that cannot be read or written, an address curl cannot
// parse) throw AppError with a text of their own. No error text holds a credential of
// the address (see RedactedUrl).
//
// Addresses are percent-encoded as UTF-8 by the client (EncodeUrl). TLS peer and host
// verification are always on. Redirects are followed, with the custom headers kept. The
// proxy is chosen once, when the client is made (HttpProxy).
class HttpClient {
public:
    explicit HttpClient(HttpClientConfig config);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const QString& Name() const { return config_.name; }
    const HttpClientConfig& Config() const { return config_; }

    // Custom headers stay on every later request until removed; they replace a default
    // header or the user agent of the same name. An empty value sends no such header at
    // all (so "Content-Type" with an empty value drops the type). Throws AppError for a
    // name or value that holds a line break.
    void AddHeader(const QByteArray& name, const QByteArray& value);
    void RemoveHeader(const QByteArray& name);
    void ClearHeaders() { customHeaders_.clear(); }
    const HttpHeaders& CustomHeaders() const { return customHeaders_; }

    // Called on every progress report of the body going out / the answer coming in.
    void SetSendProgress(HttpProgress progress) { sendProgress_ = std::move(progress); }
    void SetReceiveProgress(HttpProgress progress) { receiveProgress_ = std::move(progress); }
    // The process's bandwidth budget for the requests to come (null: none).
    void SetBudget(BandwidthBudget* budget) { budget_ = budget; }

    // Safe from any thread: the running request (and every later one, until cleared)
    // stops within about a second with HttpAborted.
    void RequestAbort() { abortRequested_.store(true); }
    void ClearAbortRequest() { abortRequested_.store(false); }
    bool AbortRequested() const { return abortRequested_.load(); }

    // How many answers said the server has more than it can take (429 Too Many Requests,
    // 503 Service Unavailable) since the client was made; any thread may read it.
    qint64 BusyAnswers() const { return busyAnswers_.load(); }

    HttpResponse Get(const QString& url);
    // A successful (2xx) answer is streamed into the file, which appears under its name
    // only when complete; any other answer leaves the file alone and is returned in the
    // body as usual. With expectedSize (>= 0) an answer that brings more than that many
    // bytes is stopped there and fails (AppError): an answer that goes on past the size
    // of the file is not the file, and must not fill the disk.
    HttpResponse GetToFile(const QString& url, const QString& filePath, qint64 expectedSize = -1);
    HttpResponse PostMultipart(const QString& url, const MultipartForm& form);
    HttpResponse PostJson(const QString& url, const QByteArray& json);
    HttpResponse Put(const QString& url, const QByteArray& bytes);
    // The file is read while it is sent.
    HttpResponse PutFile(const QString& url, const QString& filePath);
    // length bytes of the file from offset, read while they are sent; a file too short to
    // hold them fails as an unreadable file.
    HttpResponse PutFileRange(const QString& url, const QString& filePath, qint64 offset, qint64 length);

private:
    struct Plan;
    HttpResponse PutFrom(const QString& url, QIODevice& source, const QString& localFile);
    HttpResponse Perform(const QString& url, const Plan& plan);
    void ApplyBaseOptions(const QByteArray& url);
    curl_slist* BuildHeaders(const QByteArray& contentType) const;
    [[noreturn]] void ThrowFailure(CURLcode code, long osErrno, const HttpTransfer& transfer, const QString& url,
                                   const QString& localFile) const;

    struct ListDeleter {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };

    HttpClientConfig config_;
    HttpTrust trust_;
    HttpProxy proxy_;
    CurlEasyPtr handle_;
    HttpHeaders customHeaders_;
    HttpProgress sendProgress_;
    HttpProgress receiveProgress_;
    BandwidthBudget* budget_ = nullptr;
    std::atomic<bool> abortRequested_{false};
    std::atomic<qint64> busyAnswers_{0};
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};
