#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// What the soak reads about the process at a checkpoint.
struct SoakSnapshot {
    qint64 rows = 0;                // rows backed up so far
    double fakeHours = 0;           // time the worker lived through on the test clock
    qint64 residentKiB = 0;         // VmRSS
    qint64 heapKiB = 0;             // bytes handed out by malloc and not yet freed
    int qtConnections = 0;          // QSqlDatabase connections registered in the process, all threads
    int serverConnections = 0;      // sessions the database server holds for the soak's databases
    int listEntries = 0;            // rows of the transfer list
    QString newestStatus;           // status cell of the newest entry
    double seconds = 0;             // wall time since the rows started
    QStringList descriptorTargets;  // what each open descriptor is open on
    QStringList threadNames;        // one per thread of the process
    QStringList leftoverNames;      // files in the part folders and the temporary folder

    static QString Header();
    QString Line(const QString& label) const;
};

namespace SoakFigures {

QStringList DescriptorTargets();
QStringList ThreadNames();
qint64 HeapInUseKiB();
// Files anywhere below the folders (part folders, temporary folder).
QStringList FilesBelow(const QStringList& folders);
// What `after` holds beyond `before`, each item once per extra occurrence.
QStringList Added(const QStringList& before, const QStringList& after);

}  // namespace SoakFigures
