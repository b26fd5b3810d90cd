#pragma once

#include <QHash>
#include <QString>

// The list entry of a row not given up yet: where it is missing ("[备份文件夹/图文不存在]",
// "[ftp服务器/图文不存在]") and when it will be: "...(60分钟内仍不存在则放弃，60秒后自动重试)".
QString MissingForNowText(const QString& where, int minutesLeft);

// Rows whose files the worker did not find where they belong, although the folder there
// holds other files (backup: the backup folder; restore: the folder of every store). Such a
// row is not given up at first sight: a row inserted a moment before its file is written,
// or a share that is coming back, would lose the row for good. It is given up once it has
// been seen so for the given minutes of the worker's clock (0: at first sight). Until then
// it is looked at again, and shown, at most once a minute, and the rows behind it go on.
//
//   first sight            -> noted, wait (shown)
//   seen again, < limit    -> wait (shown at most once a minute)
//   seen again, >= limit   -> give up (the note is dropped)
//   files found, folder away, or not seen for ten minutes -> the note is dropped: the
//                             minutes start again at the next sight
//
// Kept in the worker's memory only: a new worker (the service switched off and on, the
// program started again) gives every row the full time again, which never loses a row.
class MissingRows {
public:
    explicit MissingRows(int afterMinutes) : limitMs_(qint64(afterMinutes) * 60 * 1000) {}

    // Whether the row is due to be judged and shown again: never seen missing, or its last
    // turn began a minute ago or longer. A due row's turn begins now.
    bool TakeTurn(qint32 accountSetId, qint32 rowId, qint64 nowMs);
    // The row is seen without its files in a folder that holds others. True when it has
    // been seen so for the limit: give it up.
    bool GiveUp(qint32 accountSetId, qint32 rowId, qint64 nowMs);
    // Minutes left until it would be given up (rounded up), for the list entry.
    int MinutesLeft(qint32 accountSetId, qint32 rowId, qint64 nowMs) const;
    // Its files are there after all.
    void Found(qint32 accountSetId, qint32 rowId) { sightings_.remove(Key(accountSetId, rowId)); }
    // The folder is away: what was seen before says nothing about the folder that comes back.
    void Clear() { sightings_.clear(); }

private:
    struct Sighting {
        qint64 firstMs = 0;
        qint64 lastLookMs = 0;  // seen missing
        qint64 turnMs = 0;      // judged and shown
    };

    static QString Key(qint32 accountSetId, qint32 rowId);
    void DropStale(qint64 nowMs);

    qint64 limitMs_;
    QHash<QString, Sighting> sightings_;
};
