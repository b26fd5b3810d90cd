#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "stores/ftp/FtpFolderTidy.h"

// What a file's names on the FTP server carry while its upload runs: a stem that stands
// for the final name, then the attempt (TemporaryNames::NextAttempt), then this suffix, in
// the same folder.
inline const QString kFtpTemporarySuffix = QStringLiteral(".yctmp");
// Letter case ignored: such a file is never a picture, however it is spelt.
bool IsFtpTemporaryName(const QString& name);

// The longest final name (in UTF-8 bytes) spelt out in its temporary names, so that an
// older copy left aside by a run that ended between its renames can be put back under its
// name by the next one (FtpFolderTidy); a longer one is named by its hash. No temporary name
// is longer than about 130 bytes whatever the final name: a final name that fits the
// server's limit always has temporary names that fit too.
inline constexpr int kFtpSpeltOutMax = 100;

// The names of one upload attempt of one file. Two copies of the program sending the same
// row, or two attempts of one copy, never share a temporary file, so none can rename
// another's empty or partial file into place.
//
//   a.jpg      ->  a.jpg.<attempt>.yctmp          the new copy while it travels
//                  a.jpg.<attempt>.old.yctmp      the older copy while it steps aside
//   long name  ->  <hash>.<attempt>.yctmp, <hash>.<attempt>.old.yctmp
struct FtpUploadNames {
    QString final;
    QString temporary;
    QString aside;

    // New names each call.
    static FtpUploadNames For(const QString& finalName);
};

// What one of the program's temporary names tells of itself; an older copy aside names its
// final name, spelt out, or, for a long one, only its hash.
struct FtpTemporaryName {
    QString stem;  // the final name, or its hash
    bool hashed = false;
    QString attempt;  // process mark and attempt number
    bool aside = false;

    // The final name when it is spelt out; empty for a hashed one.
    QString FinalName() const { return hashed ? QString() : stem; }
    // Whether the name was made for this final name.
    bool IsFor(const QString& finalName) const;
    // Nothing when the name is not of the program's making.
    static std::optional<FtpTemporaryName> Parse(const QString& name);
};

// An upload attempt that could not be tidied at once (the line was lost, the run stopped,
// the server held a file): a later upload into the same folder tidies it first.
struct FtpLeftover {
    QString folder;
    FtpUploadNames names;
    bool asideMayHold = false;  // the older copy may stand under the aside name
    bool placed = false;        // the new copy took the final name
    bool keepAside = false;     // the aside name is a kept copy's, never deleted
    qint64 size = -1;           // the new copy's size once it was sent whole
    int laterTries = 0;         // tidyings tried by later uploads
};

// The leftovers of one store, kept while the program runs. Bounded: past kMax the oldest is
// forgotten, and so is one that kMaxTries later uploads could not tidy (a file the server
// holds for good); their files stay on the server, never taken for pictures.
class FtpLeftovers {
public:
    static constexpr qsizetype kMax = 100;
    static constexpr int kMaxTries = 10;

    void Add(FtpLeftover leftover);
    // Removes and returns those of the folder.
    QList<FtpLeftover> TakeIn(const QString& folder);
    qsizetype Size() const { return items_.size(); }
    // What listings found of earlier runs of the program (FtpFolderTidy).
    FtpFolderTidyState& Folders() { return folders_; }

private:
    QList<FtpLeftover> items_;
    FtpFolderTidyState folders_;
};
