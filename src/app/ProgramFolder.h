#pragma once

#include <QString>

// The program folder (settings, profile database, logs, part files): the folder of the
// executable, unless a file named "program-folder" beside the executable names another one
// on its first line. The Linux package installs the executable where its account cannot
// write and points that file at the service's data folder; a name that is not absolute is
// taken from the executable's folder.
QString ProgramFolderFor(const QString& executableFolder);

// The folder of setup.ini: what a file named "setup-folder" beside the executable names on
// its first line (relative names from the executable's folder), else the program folder. An
// installation keeps its settings where only an administrator can write them, apart from the
// data the service writes; without the pointer (tests, the demo, the desktop form) setup.ini
// lies beside config.ini as it always has.
QString SetupFolderFor(const QString& executableFolder, const QString& programFolder);

// The same for this process's executable.
QString SetupFolderOfProgram(const QString& programFolder);
