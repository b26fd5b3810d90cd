#pragma once

#include <QString>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "base/VerifiedProgram.h"
#include "channel/ChannelMessages.h"

class LogWriter;
class ProcessValues;
class ProgramLauncher;
struct SetupSettings;

// 在线升级 for the windows of the service: the service asks the update server with its own
// settings. Where the package manager installs the program (Linux) the answer says how to
// install the new release and nothing is downloaded; elsewhere (Windows) the service downloads
// the upgrader into its own data folder on a thread of its own and, when a window asks,
// starts exactly the bytes it verified. Runs outside the channel host's lock: the update
// server may take its whole answer time-out.
class ChannelUpdateRequests {
public:
    // `values` must hold the update addresses already (DataModule::Create).
    ChannelUpdateRequests(const ProcessValues& values, const SetupSettings& setup, const LogWriter& log,
                          ProgramLauncher& launcher, bool packageInstalls = InstalledByPackage());
    // A download still running is cancelled and waited for.
    ~ChannelUpdateRequests();
    ChannelUpdateRequests(const ChannelUpdateRequests&) = delete;
    ChannelUpdateRequests& operator=(const ChannelUpdateRequests&) = delete;

    static bool Handles(const QString& name);
    ChannelAnswer Handle(const QString& name);

    // Whether the package manager installs this program's new releases.
    static bool InstalledByPackage();

private:
    ChannelAnswer Check();
    ChannelAnswer Download();
    ChannelAnswer Progress();
    ChannelAnswer Apply();
    void RunDownload();

    const ProcessValues& values_;
    const SetupSettings& setup_;
    const LogWriter& log_;
    ProgramLauncher& launcher_;
    const bool packageInstalls_;

    std::mutex mutex_;
    std::thread download_;
    bool downloading_ = false;
    qint64 length_ = 0;
    qint64 count_ = 0;
    std::optional<QString> outcome_;
    std::optional<VerifiedProgram> verified_;
    std::atomic<bool> cancelled_{false};
};
