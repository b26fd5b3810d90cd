#pragma once

#include <QString>
#include <functional>
#include <string>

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
    // Where the system's service is installed: the address of its channel. The window then
    // attaches to it and never opens a database or runs a worker of its own.
    std::string serviceChannel = {};
};

// The program from the process-wide values to the end of the message loop, in this order:
// values and names, single instance, profile database file, the database dialog as the
// first window (start-up mode), and only when it connected, the main window and the
// message loop. The exit code is always 0. With a service channel: values and names, then the
// main window attached to the service and the message loop.
int RunProgram(QApplication& app, const ProgramEnvironment& environment);
