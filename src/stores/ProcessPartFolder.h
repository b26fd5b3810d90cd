#pragma once

#include <QString>
#include <QtGlobal>

// The part folder of this process: a fresh folder inside programFolder/folderName, made for it
// under a name nobody could know beforehand ("p<process id>-" and random characters, only this
// account may enter it). Two copies of the program started from one folder (MoreSoft=1 allows
// it) then never cut parts into each other's files, and a name planted there in advance (a
// link to another folder) is never written into or emptied. The part-file names inside stay
// "T_BlockList<n>". A folder handed out here is removed, with its parent when that is left
// empty, when the process ends normally; removal never follows a link.
//
// The first folder made in a parent clears what earlier runs left there when they ended
// without their clean-up (a crash, a power cut): folders of processes that no longer run,
// and a link or file under any such name, each removed as itself. Throws LocalFileError when
// no folder can be made.
//
// While a PartFolderRun lives on the calling thread, the folder is one of that run's own.
QString ProcessPartFolder(const QString& programFolder, const QString& folderName);

// A store run whose part files must not meet the worker's: a storage dialog's probe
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
