#pragma once

#include <QString>

#include "channel/ChannelMessages.h"

class LogWriter;
class ProcessValues;
struct SetupSettings;

// The update check a window of the service asks for: the service asks the update server with
// its own settings. Where the package manager installs the program (Linux), the answer says
// how to install the new release instead of offering a download. Runs outside the channel
// host's lock: the update server may take its whole answer time-out.
class ChannelUpdateRequests {
public:
    // `values` must hold the update addresses already (DataModule::Create).
    ChannelUpdateRequests(const ProcessValues& values, const SetupSettings& setup, const LogWriter& log);

    static bool Handles(const QString& name);
    ChannelAnswer Handle();

    // Whether the package manager installs this program's new releases.
    static bool InstalledByPackage();

private:
    const ProcessValues& values_;
    const SetupSettings& setup_;
    const LogWriter& log_;
};
