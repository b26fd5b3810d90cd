#pragma once

#include <QList>
#include <QString>

#include "net/HttpTypes.h"
#include "stores/dingtalk/DingtalkOutcome.h"

class DingtalkSession;

// One file up to the storage folder (D_folderid / D_folderuid) under its own name,
// replacing a file of that name:
//
//   MD5 of the file (one read) -> init (uploadKey)
//     -> for each batch of at most 30 parts: query (one signed URL and headers per part)
//          -> [stop? -> PUT part i, 1 MiB from offset i MiB, read from the file as sent]*
//     -> commit (dentry id)
//
// Object storage signs at most 30 part numbers per query and each signature lives 900 s,
// so every batch is asked for just before its parts go out. Memory stays the same
// whatever the size of the file. A failure ends the file at once; nothing is retried.
class DingtalkUploader {
public:
    static constexpr qint64 kPartSize = 1048576;
    static constexpr int kPartsPerQuery = 30;

    // Where one part goes and the headers object storage signed for it.
    struct PartTarget {
        QString url;
        HttpHeaders headers;  // Authorization, x-oss-date and any other signed header
    };

    explicit DingtalkUploader(DingtalkSession& session);

    // Done, Stopped, or a failure of its kind with the message after "序号n".
    DingtalkOutcome DingtalkUploadFile(const QString& localPath);
    // The upload key, or empty and why.
    DingtalkAnswer<QString> DingtalkUploadInit(const QString& md5, qint64 size, const QString& name);
    // The targets of parts firstPart..lastPart (1-based), in the answer's order; elements
    // without a URL, an Authorization or an x-oss-date are skipped. None, and why.
    DingtalkAnswer<QList<PartTarget>> DingtalkUploadQuery(const QString& uploadKey, int firstPart, int lastPart);

    static int PartCount(qint64 size) { return int((size + kPartSize - 1) / kPartSize); }

private:
    DingtalkOutcome Upload(const QString& localPath);
    DingtalkOutcome SendParts(const QString& uploadKey);
    DingtalkOutcome SendPart(const PartTarget& target, int index);
    DingtalkOutcome Commit(const QString& uploadKey, const QString& name);
    qint64 PartSize(int index) const;

    DingtalkSession& session_;
    QString localPath_;
    qint64 fileSize_ = 0;
    int partCount_ = 0;
    int partsSent_ = 0;
};
