#pragma once

#include <QString>

#include "update/UpdateCheck.h"

class ChannelClient;
struct UiServices;

// What the update check found, as the update dialog shows it.
struct UpdateCheckResult {
    UpdateCheck::Status status = UpdateCheck::Status::NoResult;
    UpdateInfo info;
    QString message;      // replaces the dialog's own message when set
    QString installText;  // the package manager installs the new release: how; no download then
};

// Where the service's download of its upgrader stands.
struct ServiceDownloadState {
    bool ended = false;
    qint64 length = 0;
    qint64 count = 0;
    QString outcome;  // once ended: empty when the upgrader was verified, else why not
};

// 在线升级 asked of the system's service by a window attached to it: the check with the
// service's settings, and where the service downloads its upgrader itself (Windows) the
// download into its own folder and the start of exactly the verified bytes. (The desktop form's
// dialog asks the update server and downloads in its own process.) Called on a job of the
// window.
class UpdateChecks {
public:
    virtual ~UpdateChecks() = default;
    virtual UpdateCheckResult Check() = 0;
    // Empty when the download has started (or was running already), else why not.
    virtual QString StartDownload() = 0;
    virtual ServiceDownloadState Progress() = 0;
    // The text to show; *started tells whether the upgrader was started.
    virtual QString Apply(bool* started) = 0;
};

class AttachedUpdateCheck final : public UpdateChecks {
public:
    // The service's check may take its connect and answer time-outs (3 s + 10 s).
    static constexpr int kCheckBoundMs = 30000;

    explicit AttachedUpdateCheck(ChannelClient& client) : client_(client) {}
    UpdateCheckResult Check() override;
    QString StartDownload() override;
    ServiceDownloadState Progress() override;
    QString Apply(bool* started) override;

private:
    ChannelClient& client_;
};
