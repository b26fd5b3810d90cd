// The process entry: a verification or a test notice from the command line runs without any
// window (and so without a display); otherwise the application object and the desktop
// services, then the start-up.
#include <QApplication>
#include <QTextStream>
#include <cstdio>

#include "app/NoticeCommand.h"
#include "app/ProgramFolder.h"
#include "app/ProgramStart.h"
#include "app/VerifyCommand.h"
#include "platform/console_output.h"
#include "ui/DesktopServices.h"

namespace {

int RunVerification(int argc, char** argv) {
    platform::UseParentConsole();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return VerifyCommand::Run(VerifyCommand::Parse(QCoreApplication::arguments()),
                              ProgramFolderFor(QCoreApplication::applicationDirPath()), out, err);
}

int SendTestNotice(int argc, char** argv) {
    platform::UseParentConsole();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return NoticeCommand::Run(ProgramFolderFor(QCoreApplication::applicationDirPath()), out, err);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Qt keeps a thread_local stack for its JIT-compiled regular expressions, and mingw-w64
    // runs that destructor after the ending thread's emulated TLS is freed: every thread that
    // matched an expression crashed as it ended. Matching without the JIT needs no such stack.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT")) qputenv("QT_ENABLE_REGEXP_JIT", "0");
#endif
    if (VerifyCommand::Requested(argc, argv)) return RunVerification(argc, argv);
    if (NoticeCommand::Requested(argc, argv)) return SendTestNotice(argc, argv);
    QApplication app(argc, argv);
    DesktopShell shell;
    SystemClipboard clipboard;
    MessageBoxInfo info;
    return RunProgram(app, {ProgramFolderFor(QCoreApplication::applicationDirPath()), info, shell, clipboard});
}
