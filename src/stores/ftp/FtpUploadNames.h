#pragma once

#include <QList>
#include <QString>

// What a file's names on the FTP server carry while its upload runs: the final name, then a
// mark of this process and attempt, then this suffix, in the same folder.
inline const QString kFtpTemporarySuffix = QStringLiteral(".yctmp");
// Letter case ignored: such a file is never a picture, however it is spelt.
bool IsFtpTemporaryName(const QString& name);

// The names of one upload attempt of one file. Two copies of the program sending the same
// row, or two attempts of one copy, never share a temporary file, so none can rename
// another's empty or partial file into place.
//
//   a.jpg  ->  a.jpg.<process mark>-<attempt>.yctmp      the new copy while it travels
//              a.jpg.<process mark>-<attempt>.old.yctmp  the older copy while it steps aside
struct FtpUploadNames {
    QString final;
    QString temporary;
    QString aside;

    // New names each call.
    static FtpUploadNames For(const QString& finalName);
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

private:
    QList<FtpLeftover> items_;
};
