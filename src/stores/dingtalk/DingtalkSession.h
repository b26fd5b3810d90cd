#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <memory>

#include "config/ServiceSettings.h"
#include "config/SetupSettings.h"
#include "net/HttpClient.h"
#include "transfer/StoreResult.h"

// Byte counts of the transfer that carries a file, for the progress panel. Called on the
// transferring thread; every method may be left as it is.
class DingtalkProgress {
public:
    virtual ~DingtalkProgress() = default;
    // The size of the file that moves: the local file's for an upload, the listed one for
    // a download.
    virtual void FileSize(qint64 /*bytes*/) {}
    virtual void StartPart(int /*partIndex*/, int /*partCount*/) {}
    virtual void PartBytes(qint64 /*bytes*/) {}  // bytes of the current part moved so far
    virtual void FinishPart(qint64 /*bytes*/) {}
};

// What the DingTalk protocol steps are given: the DingTalk keys of the service settings
// (read, and the learned ones written), the installation's hosts, and the ways out.
class BandwidthBudget;

struct DingtalkEnv {
    ServiceSettings& settings;
    const SetupSettings& setup;
    QString programFolder;
    // Writes one learned key of the settings to config.ini (secrets protected); may throw.
    std::function<void(QStringView key)> writeKey;
    // An error record: location code and message (never holding a credential).
    std::function<void(const QString& code, const QString& message)> errorRecord;
    // True once the service asked to stop; checked on every progress report of a request.
    std::function<bool()> stopRequested;
    // The local time, for the token's age.
    std::function<QDateTime()> now;
    DingtalkProgress* progress = nullptr;
    // Milliseconds of a clock that never goes back, for the age of what is kept from run to
    // run; the machine's steady clock when unset.
    std::function<qint64()> steadyMs = {};
    // The process's bandwidth budget every request draws from (null: none).
    BandwidthBudget* budget = nullptr;
};

// The writer of learned keys into programFolder's config.ini, with their section and
// protection.
std::function<void(QStringView key)> DingtalkConfigWriter(const QString& programFolder,
                                                          const ServiceSettings& settings);

// One DingTalk store run's clients and helpers, on one thread:
//   NHP_Dingtalk_T    token, user, spaces, folders, multipart init and query, listings
//   NHP_Dingtalk_OSS  part uploads to object storage and downloads from it
//   NHP_Dingtalk      the commit of an upload
// Every progress report of the three runs the stop query and aborts the request when it
// says stop.
class DingtalkSession {
public:
    explicit DingtalkSession(DingtalkEnv env);
    ~DingtalkSession();
    DingtalkSession(const DingtalkSession&) = delete;
    DingtalkSession& operator=(const DingtalkSession&) = delete;

    DingtalkEnv& Env() { return env_; }
    ServiceSettings& Settings() { return env_.settings; }
    HttpClient& TClient() { return *tClient_; }
    HttpClient& OssClient() { return *ossClient_; }
    HttpClient& CommitClient() { return *commitClient_; }

    // Any thread: the running request of every client ends soon with HttpAborted.
    void RequestAbort();

    // "https://" + API host + path; query (already encoded) appended after "?".
    QString ApiUrl(const QString& path, const QString& query = {}) const;
    QString LegacyApiUrl(const QString& path, const QString& query = {}) const;
    // "unionId=" + the learned unionId, encoded.
    QString UnionQuery() const;
    // A value for a path segment or a query: every byte but letters, digits and "-._~"
    // percent-encoded, so an id or a name cannot change the address it is put into.
    static QString Encoded(const QString& value);

    // Sets the access-token header on the client (it stays for its later requests).
    void UseToken(HttpClient& client);

    bool StopRequested() const { return env_.stopRequested && env_.stopRequested(); }
    QDateTime Now() const { return env_.now ? env_.now() : QDateTime::currentDateTime(); }
    qint64 SteadyMs() const;
    void WriteKey(QStringView key) const;
    // Writes an error record with the credentials of this run blanked out.
    void RecordError(const QString& code, const QString& message) const;
    // Records a caught failure, except the abort of a stop: a stop is never logged.
    void RecordCaught(const QString& code, const std::exception& e) const;
    // A caught failure that is the stop of the service rather than a failure of its own.
    bool IsStop(const std::exception& e) const;
    // The text with the access token, the client secret and every signature seen replaced.
    QString Redact(QString text) const;
    // An answer body as a message quotes it: redacted, then cut to about 1 KB.
    QString Quoted(const QByteArray& body) const;

    // The body of an API answer, noting whether it refused the access token (the new API's
    // InvalidAuthentication, the legacy API's 40014 or 42001).
    QByteArray Answer(const HttpResponse& response);
    bool TokenRefused() const { return tokenRefused_; }
    // How a step fails on an answer that is not what it asked for: Authorization once an
    // answer refused the token, else Refused.
    OutcomeKind RefusalKind() const { return tokenRefused_ ? OutcomeKind::Authorization : OutcomeKind::Refused; }
    void ClearTokenRefusal() { tokenRefused_ = false; }
    // A refused token is renewed at most once per run.
    bool TokenRenewed() const { return tokenRenewed_; }
    void NoteTokenRenewed() { tokenRenewed_ = true; }
    // A signed header value of object storage, to be kept out of every text.
    void RememberSignature(const QString& value);
    // The signatures of earlier batches are no longer sent; only new ones can show up.
    void ForgetSignatures() { signatures_.clear(); }

private:
    void WireStopChecks(HttpClient& client);

    DingtalkEnv env_;
    std::unique_ptr<HttpClient> tClient_;
    std::unique_ptr<HttpClient> ossClient_;
    std::unique_ptr<HttpClient> commitClient_;
    QStringList signatures_;
    bool tokenRefused_ = false;
    bool tokenRenewed_ = false;
};
