#pragma once

#include <QString>

// Where a complete download went in the restore folder.
struct RestoredPlace {
    enum class How {
        Placed,     // under its own name, where nothing stood
        Identical,  // the local file (or an earlier restored copy beside it) holds the same bytes
        Beside,     // a differing local file has the name: beside it as "name (找回).ext"
        Replaced,   // a probe's own test file, replaced
    };
    How how = How::Placed;
    QString path;  // the file that holds the restored bytes now

    // The transfer list's word on it: said only when the copy went beside a local file.
    QString Note() const;
};

// Puts the complete download (a file in the target's folder) in place. A local file of the
// target's name is never replaced: one with the same bytes is left as it is, one that
// differs keeps its name and the download goes beside it as "a (找回).jpg", "a (找回2).jpg"
// ... (the first free one, or the one already holding the same bytes). Only replace (the
// probe's test file) lets the download take the name over. Each name is taken
// without replacing what another writer may have put there meanwhile. Throws AppError when
// no name can be had (too long for the folder, or too many copies already).
RestoredPlace PlaceRestoredFile(const QString& downloaded, const QString& target, bool replace);
