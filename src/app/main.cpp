// The process entry: the service, its status, a verification, a restore or a test notice from
// the command line runs without any window (and so without a display); otherwise the
// application object and the desktop services, then the start-up.
#include <QApplication>
#include <QTextStream>
#include <cstdio>
#include <functional>

#include "app/NoticeCommand.h"
#include "app/ProgramFolder.h"
#include "app/ProgramStart.h"
#include "app/RestoreCommand.h"
#include "app/ServiceRole.h"
#include "app/StatusCommand.h"
#include "app/VerifyCommand.h"
#include "platform/console_output.h"
#include "platform/local_channel.h"
#include "platform/service_places.h"
#include "ui/kit/DesktopServices.h"

namespace {

// A command of the command line: a console for its output where there is one, no window.
int RunCommand(int argc, char** argv,
               const std::function<int(const QString& programFolder, QTextStream& out, QTextStream& err)>& command) {
    platform::UseParentConsole();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return command(ProgramFolderFor(QCoreApplication::applicationDirPath()), out, err);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Qt keeps a thread_local stack for its JIT-compiled regular expressions, and mingw-w64
    // runs that destructor after the ending thread's emulated TLS is freed: every thread that
    // matched an expression crashed as it ended. Matching without the JIT needs no such stack.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT")) qputenv("QT_ENABLE_REGEXP_JIT", "0");
#endif
    if (ServiceRole::Requested(argc, argv)) return RunServiceRole(argc, argv);
    if (StatusCommand::Requested(argc, argv))
        return RunCommand(
            argc, argv,
            [json = StatusCommand::JsonRequested(argc, argv)](const QString&, QTextStream& out, QTextStream&) {
                return StatusCommand::Run(QString::fromStdString(platform::ServiceRuntimeFolder()), out, json);
            });
    if (VerifyCommand::Requested(argc, argv))
        return RunCommand(argc, argv, [](const QString& folder, QTextStream& out, QTextStream& err) {
            return VerifyCommand::Run(VerifyCommand::Parse(QCoreApplication::arguments()), folder, out, err);
        });
    if (NoticeCommand::Requested(argc, argv))
        return RunCommand(argc, argv, [](const QString& folder, QTextStream& out, QTextStream& err) {
            return NoticeCommand::Run(folder, out, err);
        });
    if (RestoreCommand::Requested(argc, argv))
        return RunCommand(argc, argv, [](const QString& folder, QTextStream& out, QTextStream& err) {
            return RestoreCommand::Run(RestoreCommand::Parse(QCoreApplication::arguments()), folder, out, err);
        });
    QApplication app(argc, argv);
    DesktopShell shell;
    SystemClipboard clipboard;
    MessageBoxInfo info;
    ProgramEnvironment environment{ProgramFolderFor(QCoreApplication::applicationDirPath()), info, shell, clipboard};
    // Where the service is installed, even stopped, the window only attaches to it.
    if (platform::ServiceInstalled())
        environment.serviceChannel = platform::ChannelAddress(platform::ServiceRuntimeFolder());
    return RunProgram(app, environment);
}
