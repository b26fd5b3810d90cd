#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

#include "config/ServiceSettings.h"
#include "net/HttpClient.h"

struct SetupSettings;

// What one Baidu run gives the protocol steps: the Baidu keys of the service settings (read,
// and the learned tokens written), and the ways out.
class BandwidthBudget;

struct BaiduEnv {
    ServiceSettings& settings;
    QString programFolder;
    // Writes learned keys of the settings to config.ini in one replacement of the file.
    std::function<void(std::initializer_list<QStringView> keys)> writeKeys;
    // An error record: location code and message (never holding a token).
    std::function<void(const QString& code, const QString& message)> errorRecord;
    // True once the service asked to stop; checked on every progress report of a request.
    std::function<bool()> stopRequested;
    // The local time, for the token's age and the date a new one is stored with.
    std::function<QDateTime()> now;
    // The process's bandwidth budget every request draws from (null: none).
    BandwidthBudget* budget = nullptr;
};

// The writer of learned keys into programFolder's config.ini, with their section and
// protection.
std::function<void(std::initializer_list<QStringView>)> BaiduConfigWriter(const QString& programFolder,
                                                                          const ServiceSettings& settings);

// The netdisk's two clients and the token they send, for the store's lifetime (a client keeps
// its connection from one row to the next); each run brings its own BaiduEnv.
//   NHP_BaiduNetdisk_T  token requests, precreate, create, file metadata
//   NHP_BaiduNetdisk    part uploads and downloads (FollowTransfer tells it which bytes count)
// Every progress report of both runs the stop query and aborts the request when it says stop.
//
// The token (BaiduSession_Auth.cpp): code -> token, renewal by the refresh token from the 30th
// calendar day after the day it was obtained, and once per run when an answer refused it.
class BaiduSession {
public:
    explicit BaiduSession(const SetupSettings& setup);
    ~BaiduSession();
    BaiduSession(const BaiduSession&) = delete;
    BaiduSession& operator=(const BaiduSession&) = delete;

    // A new run: its env, no refusal noted, no renewal made, no abort pending.
    void StartRun(BaiduEnv env);

    // Any thread: the running request of both clients ends soon with HttpAborted.
    void RequestAbort();

    const SetupSettings& Setup() const { return setup_; }
    ServiceSettings& Settings() { return env_->settings; }
    const ServiceSettings& Settings() const { return env_->settings; }
    HttpClient& ApiClient() { return *apiClient_; }
    // Answers of both clients that said the server is too busy (HttpClient::BusyAnswers).
    qint64 BusyAnswers() const { return apiClient_->BusyAnswers() + transferClient_->BusyAnswers(); }
    HttpClient& TransferClient() { return *transferClient_; }
    // The transfer client's progress: the stop check both ways, and the byte counts of the
    // direction that carries the file to `bytes` (the short JSON of the other direction
    // would show a wrong count).
    void FollowTransfer(bool sending, std::function<void(qint64 length, qint64 count)> bytes);

    bool StopRequested() const { return env_ && env_->stopRequested && env_->stopRequested(); }
    QDateTime Now() const { return env_ && env_->now ? env_->now() : QDateTime::currentDateTime(); }
    void RecordError(const QString& code, const QString& message) const;

    // "https://" + API host + path + "?method=" + method + the token query.
    QString Api(const QString& method, const QString& path) const;
    // "&access_token=" + the token, encoded.
    QString TokenQuery() const;

    // The body of a GET on the API client, or empty when the request failed (logged).
    QString HttpGet(const QString& url);
    // Empty when the token may be used, else why not (every such text is about the code
    // or the token).
    QString CheckToken();
    QString GetToken(int kind);  // 0 by authorization code, 1 by refresh token

    // An answer that refuses the access token (xpan errno -6 or 111, PCS error_code 110 or
    // 111) before its thirty days are over: the entry is tried once more with a renewed one.
    void NoteTokenRefusal(const QJsonObject& answer);
    bool TokenRefused() const { return tokenRefused_; }
    void ClearTokenRefusal() { tokenRefused_ = false; }
    // A refused token is renewed at most once per run: the refresh token is single-use.
    bool TokenRenewed() const { return tokenRenewed_; }
    void NoteTokenRenewed() { tokenRenewed_ = true; }

private:
    const SetupSettings& setup_;
    std::unique_ptr<HttpClient> apiClient_;
    std::unique_ptr<HttpClient> transferClient_;
    std::optional<BaiduEnv> env_;
    bool tokenRefused_ = false;
    bool tokenRenewed_ = false;
};
