#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class FtpClient;

// What a store knows of the folders it tidied by listing them, kept while the program runs.
struct FtpFolderTidyState {
    QSet<QString> listed;  // folders whose listing was tidied
    // Older copies of long names found aside: their names say only a hash of the final name,
    // so each waits for an upload of its name (the row is still pending) to be put back.
    QHash<QString, QStringList> hashedAsides;
};

// Temporary files an earlier run of the program left in a folder when it ended between the
// renames of an upload (a crash, a power cut): the store's own list of leftovers went with
// it. Before the first upload into a folder the folder is listed once, and files of the
// program's naming that another process made are tidied:
//
//   older copy aside, its final name spelt out and absent -> put back under that name
//   older copy aside, its final name present              -> left as it is, never deleted
//   older copy aside of a long name (hashed)              -> put back once its name goes up again
//   temporary copy, not written for kStaleAfterSeconds    -> removed, unless the older copy
//                                                            of its attempt is still aside
//
// Another copy of the program backing up into the same folder may be writing a temporary file
// right now; removing it would fail that upload. Only the listing's modify time (MLSD) tells
// it is not: a temporary file written lately, or of a server that lists no times (NLST
// only), is left, and a later run of the program looks again.
//
// At most kMaxPerListing files a listing; the folder is listed again at the next upload while
// there are more. Names of other making (a kept dated copy, any picture) are never touched.
class FtpFolderTidy {
public:
    static constexpr int kMaxPerListing = 20;
    static constexpr qsizetype kMaxHashedAsides = 100;
    // Far longer than one part of an upload takes, and than the clocks of two servers differ.
    static constexpr qint64 kStaleAfterSeconds = 60 * 60;

    // record: an error record of each older copy put back (may be empty); now: the time a
    // temporary file's age is measured against.
    FtpFolderTidy(
        FtpClient& client, FtpFolderTidyState& state, std::function<void(const QString&)> record = {},
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); })
        : client_(client), state_(state), record_(std::move(record)), now_(std::move(now)) {}

    // Before an upload of finalName into the client's current folder. Throws a lost line.
    void BeforeUpload(const QString& finalName);

private:
    void TidyListing();
    bool PutBack(const QString& asideName, const QString& finalName);
    void DropTemporaryOf(const QString& asideName);
    bool FinalAbsent(const QString& finalName);
    void PutBackHashed(const QString& finalName);
    bool IsStale(const QDateTime& modified) const;

    FtpClient& client_;
    FtpFolderTidyState& state_;
    std::function<void(const QString&)> record_;
    std::function<QDateTime()> now_;
};
