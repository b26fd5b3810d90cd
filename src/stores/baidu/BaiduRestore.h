#pragma once

#include <QList>
#include <QString>

#include "transfer/StoreResult.h"

class BaiduSession;
struct HttpResponse;
class ProgressReporter;

// One download link of a file-metadata answer, with the file name the answer gives it
// (empty when the answer names none).
struct BaiduLink {
    QString fileName;
    QString link;
    qint64 size = -1;  // as the answer gives it; -1 when it gives none
};

// Where one entry of a restore comes from and goes to.
struct BaiduFetch {
    int index = 0;              // position in the file list, from 0
    QString entryName;          // the entry as the file list holds it
    QString remotePath;         // used when the row has no ids: a download by path
    QString localPath;          // where it goes once complete (PlaceRestoredFile)
    bool replaceLocal = false;  // the probe's test file replaces its older copy
};

// Fetches files of the netdisk back, for a restore:
//
//   the row's fs_ids -> file metadata (a download link and size per file)
//   entry -> its link (paired by file name; by position only when no link is named),
//            or its path when the row has no ids
//     -> GET into a short download name beside the target (LocalDownloadPath; the netdisk's
//        client name, no more than the listed size) -> complete, of the announced and
//        listed size, not an error answer?
//     -> PlaceRestoredFile: under the target's name, or beside a differing local file
//
// Only a complete download reaches the folder; a file the netdisk does not hold is
// NotOnStore. Failure texts are what follows "序号n".
class BaiduRestore {
public:
    explicit BaiduRestore(BaiduSession& session) : session_(session) {}

    // The download links of the ids ("id1,id2"), in the answer's order; none when the
    // answer holds none (a link-less element ends the list, logged).
    QList<BaiduLink> FetchLinks(const QString& rowRemoteId);
    // The entry by its link among links, or by its path when the row has no ids.
    EntryResult DownloadEntry(const QList<BaiduLink>& links, bool byPath, const BaiduFetch& fetch,
                              ProgressReporter& reporter);
    // One download: by the link, or by the remote path when the link is empty. listedSize:
    // the file's size from its metadata (-1 unknown); no more is taken.
    EntryResult Download(const QString& link, qint64 listedSize, const BaiduFetch& fetch, ProgressReporter& reporter);

private:
    QString DownloadUrl(const QString& link, const QString& remotePath);
    EntryResult Finish(const HttpResponse& response, const QString& tempPath, qint64 announcedSize, qint64 listedSize,
                       const BaiduFetch& fetch, ProgressReporter& reporter);

    BaiduSession& session_;
};
