#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Whether a row's files have stopped changing. The business program may insert a row while
// it still writes the picture or its variants; a file taken then goes up cut short. A row's
// files are taken once their sizes and modification times have been seen unchanged for the
// settle time on the worker's clock, or at once when every file was last modified longer
// ago than that (the usual case: no row waits a pick cycle for nothing). A settle time of 0
// takes every file as it is.
//
//   first sight, recently modified -> noted, not settled (the row stays pending, uncounted)
//   seen again, unchanged for >= the settle time -> settled (the note is dropped)
//   seen again, changed             -> noted anew, the wait starts over
class SettledFiles {
public:
    explicit SettledFiles(int settleSeconds) : settleMs_(qint64(settleSeconds) * 1000) {}

    // paths: the row's files that exist. nowMs: the worker's monotonic clock.
    bool Settled(qint32 accountSetId, qint32 rowId, const QStringList& paths, qint64 nowMs);

private:
    struct Stamp {
        qint64 size = -1;
        qint64 modifiedMs = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Sighting {
        QList<Stamp> stamps;
        qint64 sinceMs = 0;     // unchanged since then
        qint64 lastSeenMs = 0;  // notes of rows no longer picked are dropped
    };

    static QList<Stamp> StampsOf(const QStringList& paths);
    bool ModifiedLongAgo(const QList<Stamp>& stamps) const;
    void DropStale(qint64 nowMs);

    qint64 settleMs_;
    QHash<QString, Sighting> sightings_;
};
