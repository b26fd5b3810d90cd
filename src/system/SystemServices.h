#pragma once

#include <QString>
#include <functional>

#include "base/VerifiedProgram.h"

// What the system commands act on beyond the program's own files: the autostart place, the
// computer's clock, the start of another program, whether the program's service is installed
// and what a drive letter stands for. The program uses the machine's own
// (MachineServices); tests give a temporary folder and recorders, so that no test ever sets
// the clock, writes the real autostart place or starts a program.

class ClockSetter {
public:
    virtual ~ClockSetter() = default;
    // Sets the computer's clock to the time (milliseconds since 1970, UTC). False with a
    // description in *error when the system refused.
    virtual bool SetClock(qint64 unixMilliseconds, QString* error) = 0;
};

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Starts the program on its own when its file still holds the bytes that were verified;
    // what runs is those bytes (platform/program_start.h), on Linux told the program folder.
    // False with *error when it could not or the file has changed.
    virtual bool Start(const VerifiedProgram& program, QString* error) = 0;
};

struct SystemServices {
    QString autostartPlace;  // registry key (Windows) or folder (Linux), see platform/autostart.h
    ClockSetter& clock;
    ProgramLauncher& launcher;
    // True where the program's service is installed (the service form); empty: it is not.
    std::function<bool()> serviceInstalled = {};
    // What a drive letter ("Z:") of this session stands for (MappedDrive); empty: nothing.
    std::function<QString(const QString&)> driveConnection = {};
};

// The machine's own: the system-wide autostart place, the real clock, the system's start.
SystemServices& MachineServices();
