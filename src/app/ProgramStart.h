#pragma once

#include <QString>
#include <functional>

class ClipboardWriter;
class InfoBox;
class QApplication;
class ShellOpener;
class TFrm_Main;
class TFrm_Srv_DBCfg;

// What the start-up needs from outside: the program folder and the desktop services. Tests
// give recording services and hooks that see the windows the start-up makes.
struct ProgramEnvironment {
    QString programFolder;  // the folder of the executable
    InfoBox& info;
    ShellOpener& shell;
    ClipboardWriter& clipboard;
    std::function<void(TFrm_Srv_DBCfg&)> databaseDialogCreated = {};
    std::function<void(TFrm_Main&)> mainWindowCreated = {};
};

// The program from the process-wide values to the end of the message loop, in this order:
// values and names, single instance, profile database file, the database dialog as the
// first window (start-up mode), and only when it connected, the main window and the
// message loop. The exit code is always 0.
int RunProgram(QApplication& app, const ProgramEnvironment& environment);
