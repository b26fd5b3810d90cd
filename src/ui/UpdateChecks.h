#pragma once

#include <QString>

#include "update/UpdateCheck.h"

class ChannelClient;
struct UiServices;

// What the update check found, as the update dialog shows it.
struct UpdateCheckResult {
    int status = UpdateCheck::kNoResult;
    UpdateInfo info;
    QString message;      // replaces the dialog's own message when set
    QString installText;  // the package manager installs the new release: how; no download then
};

// Who asks the update server for 在线升级: this process (the desktop form) or the system's
// service with its own settings (a window attached to it). Called on a job of the window.
class UpdateChecks {
public:
    virtual ~UpdateChecks() = default;
    virtual UpdateCheckResult Check() = 0;
};

class AttachedUpdateCheck final : public UpdateChecks {
public:
    // The service's check may take its connect and answer time-outs (3 s + 10 s).
    static constexpr int kCheckBoundMs = 30000;

    explicit AttachedUpdateCheck(ChannelClient& client) : client_(client) {}
    UpdateCheckResult Check() override;

private:
    ChannelClient& client_;
};
