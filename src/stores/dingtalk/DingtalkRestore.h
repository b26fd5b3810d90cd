#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "stores/dingtalk/DingtalkOutcome.h"

class DingtalkSession;

// A file of the storage folder as its listing shows it.
struct DingtalkListedFile {
    QString id;
    qint64 size = -1;  // -1: the listing gave none
};

// What is known of the storage folder's files (FILE entries in NORMAL state), kept by the
// store from one row to the next, so restoring R rows from a folder of F files asks for
// about F/50 listing pages and R downloads rather than the folder once per row.
//
// The listing is read only as far as a lookup needs and goes on where it stopped; a name
// not found once it is complete is absent. A listing older than kFreshSeconds is read again
// from the start at the next lookup, so a file uploaded or deleted meanwhile is not missed
// for long: at most one listing of the folder per kFreshSeconds, whatever the rows. The age
// is measured on the steady clock: a clock set back would keep a listing fresh for as long.
struct DingtalkFolderIndex {
    static constexpr qint64 kFreshSeconds = 600;

    QString spaceId;  // the folder the entries belong to
    QString folderId;
    QHash<QString, DingtalkListedFile> files;
    bool started = false;
    bool complete = false;
    QString nextToken;       // the next page, while not complete
    qint64 startedAtMs = 0;  // when the first page was read, on the steady clock
    QSet<QString> tokens;    // every nextToken answered so far
    QStringList lastPage;    // the ids of the last page read
    int pages = 0;

    void Clear() { *this = {}; }
};

// Fetches files of the storage folder back, for a restore:
//
//   the listed file of that exact name? (DingtalkFolderIndex, pages of 50 read as needed)
//     -> download information (signed URL and headers) -> GET into a short download name
//        beside the target (LocalDownloadPath), stopped as soon as more than the listed
//        size arrives
//     -> complete and of the listed size? -> PlaceRestoredFile: under the target's name, or
//        beside a differing local file
//
// Only a complete download reaches the folder; an entry the folder does not hold is
// NotOnStore. A listing that fails fails every entry of the run that needs it, with its
// message; a listing that goes round in circles (a token or a page answered again) fails.
class DingtalkRestore {
public:
    static constexpr int kPageSize = 50;

    DingtalkRestore(DingtalkSession& session, DingtalkFolderIndex& index);

    // Looks the names up now (the listing read as far as they need); Done, Stopped, or a
    // failure of its kind with the message after "序号n", which every later lookup of this
    // run returns.
    DingtalkOutcome ListFolder(const QStringList& wantedNames);
    // Done, NotOnStore, Stopped, or a failure of its kind with the message after "序号n".
    // replaceLocal: the probe's test file replaces its older copy.
    DingtalkOutcome DownloadEntry(const QString& name, const QString& targetPath, bool replaceLocal = false);

private:
    // The listed file of that name, nothing when the folder does not hold it; throws when
    // the listing fails.
    std::optional<DingtalkListedFile> Find(const QString& name);
    DingtalkOutcome Lookup(const QString& name, std::optional<DingtalkListedFile>& found);
    void ReadNextPage();
    // Reads one page into the index; the next page's token (empty: last page). The ids of
    // the page are left in pageIds.
    QString ReadPage(const QByteArray& body, QStringList& pageIds);
    DingtalkOutcome Download(const DingtalkListedFile& entry, const QString& tempPath, const QString& targetPath,
                             bool replaceLocal);
    DingtalkOutcome Finish(const QString& tempPath, const QString& targetPath, qint64 size, bool replaceLocal);
    DingtalkOutcome Failed(OutcomeKind kind, const QString& reason) const;

    DingtalkSession& session_;
    DingtalkFolderIndex& index_;
    std::optional<DingtalkOutcome> listingFailure_;
};
