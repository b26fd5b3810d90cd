#pragma once

#include <QString>

// The part folder of this process: programFolder/folderName/p<process id>. Two copies of
// the program started from one folder (MoreSoft=1 allows it) then never cut parts into each
// other's files, whose sizes would still pass every check. The part-file names inside stay
// "T_BlockList<n>". A folder handed out here is removed, with its parent when that is left
// empty, when the process ends normally.
QString ProcessPartFolder(const QString& programFolder, const QString& folderName);
