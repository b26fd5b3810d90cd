// The process entry: the application object and the desktop services, then the start-up.
#include <QApplication>

#include "app/ProgramFolder.h"
#include "ui/DesktopServices.h"
#include "app/ProgramStart.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    DesktopShell shell;
    SystemClipboard clipboard;
    MessageBoxInfo info;
    return RunProgram(app, {ProgramFolderFor(QCoreApplication::applicationDirPath()), info, shell, clipboard});
}
