#pragma once

#include <QString>
#include <QtGlobal>

// The part folder of this process: programFolder/folderName/p<process id>. Two copies of
// the program started from one folder (MoreSoft=1 allows it) then never cut parts into each
// other's files, whose sizes would still pass every check. The part-file names inside stay
// "T_BlockList<n>". A folder handed out here is removed, with its parent when that is left
// empty, when the process ends normally.
//
// While a PartFolderRun lives on the calling thread, the folder is one of that run's own
// instead: programFolder/folderName/p<process id>v<n>.
QString ProcessPartFolder(const QString& programFolder, const QString& folderName);

// A store run whose part files must not meet the worker's: a storage dialog's verification
// can run while a worker that was switched off is still appending parts. The run's folders
// are removed when it ends. One per thread at a time.
class PartFolderRun {
public:
    PartFolderRun();
    ~PartFolderRun();
    PartFolderRun(const PartFolderRun&) = delete;
    PartFolderRun& operator=(const PartFolderRun&) = delete;

private:
    quint64 number_;
};
