/*
 * Reads figures about the running process and lays them out as table rows. Descriptors and threads
 * come from /proc, heap use from glibc and file names from disk, and nothing is kept between
 * calls. A caller gathers the results in a SoakSnapshot, prints it under Header with Line, and
 * passes the name lists of two snapshots to Added to see what came in between.
 */
#include "SoakFigures.h"

#include <malloc.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "support/BenchFigures.h"

namespace SoakFigures {

// Sockets, pipes and event descriptors by their kind alone, files by their path, so two
// snapshots compare by what is open rather than by inode numbers.
QStringList DescriptorTargets() {
    QStringList targets;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir takes links to sockets and pipes for dangling ones and lists those under System;
    // without the flag they would be missing.
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        char target[4096];
        const ssize_t size = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        if (size < 0) continue;  // the listing's own descriptor, already closed
        const QString text = QString::fromLocal8Bit(target, size);
        // A target such as "socket:[4711]" is cut at the colon to "socket".
        targets.append(text.startsWith(u'/') ? text : text.section(u':', 0, 0));
    }
    return targets;
}

QStringList ThreadNames() {
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        // A thread that ended after the listing has no comm left to open; its id stands in for the
        // name.
        names.append(comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll().trimmed()) : task);
    }
    return names;
}

qint64 HeapInUseKiB() {
    const struct mallinfo2 info = mallinfo2();
    // hblkhd adds the large blocks that malloc maps on their own, which uordblks leaves out.
    return static_cast<qint64>((info.uordblks + info.hblkhd) / 1024);
}

QStringList FilesBelow(const QStringList& folders) {
    QStringList files;
    for (const QString& folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) files.append(it.next());
    }
    return files;
}

QStringList Added(const QStringList& before, const QStringList& after) {
    QStringList rest = before;
    QStringList added;
    for (const QString& item : after) {
        // Each match uses up one item of rest: "socket" before and "socket, socket, pipe" after
        // gives "socket, pipe".
        if (!rest.removeOne(item)) added.append(item);
    }
    return added;
}

}  // namespace SoakFigures

QString SoakSnapshot::Header() {
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11  %12")
        .arg(QStringLiteral("checkpoint"), -14)
        .arg(QStringLiteral("rows"), 8)
        .arg(QStringLiteral("hours"), 6)
        .arg(QStringLiteral("RSS KiB"), 9)
        .arg(QStringLiteral("heap KiB"), 9)
        .arg(QStringLiteral("fds"), 4)
        .arg(QStringLiteral("thr"), 4)
        .arg(QStringLiteral("qtdb"), 5)
        .arg(QStringLiteral("pgdb"), 5)
        .arg(QStringLiteral("files"), 5)
        .arg(QStringLiteral("list"), 6)
        .arg(QStringLiteral("newest entry / wall s"));
}

QString SoakSnapshot::Line(const QString& label) const {
    // arg() fills the lowest marker left, so the calls must stay in column order, with the widths
    // used in Header; a negative width aligns left.
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11  %12 / %13")
        .arg(label, -14)
        .arg(rows, 8)
        .arg(fakeHours, 6, 'f', 1)
        .arg(residentKiB, 9)
        .arg(heapKiB, 9)
        .arg(descriptorTargets.size(), 4)
        .arg(threadNames.size(), 4)
        .arg(qtConnections, 5)
        .arg(serverConnections, 5)
        .arg(leftoverNames.size(), 5)
        .arg(listEntries, 6)
        .arg(newestStatus)
        .arg(seconds, 0, 'f', 0);
}
