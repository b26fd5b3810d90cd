#include "system/SystemServices.h"

#include <QFileInfo>
#include <string>

#include "platform/autostart.h"
#include "platform/clock_setter.h"
#include "platform/program_start.h"
#include "platform/service_places.h"
#include "system/MappedDrive.h"

namespace {

class MachineClock final : public ClockSetter {
public:
    bool SetClock(qint64 unixMilliseconds, QString* error) override {
        std::string text;
        if (platform::SetSystemClock(unixMilliseconds, &text)) return true;
        if (error) *error = QString::fromStdString(text);
        return false;
    }
};

class MachineLauncher final : public ProgramLauncher {
public:
    bool Start(const VerifiedProgram& program, QString* error) override {
        std::string text;
        // The upgrader is saved in the program folder: that is the folder it is told to update.
        const std::string programFolder = QFileInfo(program.path).absolutePath().toStdString();
        if (platform::StartVerifiedProgram(program.path.toStdString(), program.size, program.sha256.toStdString(),
                                           programFolder, &text))
            return true;
        if (error) *error = QString::fromStdString(text);
        return false;
    }
};

// Whether the service is installed here. YINGCE_SERVICE_INSTALLED=1 says so; the machine's own
// answer (the service registered with the system) takes this place where it is built.
bool ServiceInstalledHere() { return platform::ServiceInstalled(); }

}  // namespace

SystemServices& MachineServices() {
    static MachineClock clock;
    static MachineLauncher launcher;
    static SystemServices services{QString::fromStdString(platform::SystemAutostartPlace()), clock, launcher,
                                   ServiceInstalledHere, MappedDrive::ConnectionOf};
    return services;
}
