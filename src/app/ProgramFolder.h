#pragma once

#include <QString>

// The program folder (settings, profile database, logs, part files): the folder of the
// executable, unless a file named "program-folder" beside the executable names another one
// on its first line. The Linux package installs the executable where its account cannot
// write and points that file at the folder the installing administrator chose; a name that
// is not absolute is taken from the executable's folder.
QString ProgramFolderFor(const QString& executableFolder);
