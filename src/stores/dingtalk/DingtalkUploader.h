#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

#include "net/HttpTypes.h"
#include "stores/dingtalk/DingtalkOutcome.h"

class DingtalkSession;

// One file up to the storage folder (D_folderid / D_folderuid) under its own name or the
// one given, replacing a file of that name (Existing::Replace, commit with OVERWRITE) or
// refusing to (Existing::Refuse: the commit's conflict answer is a failure that says the
// file existed):
//
//   MD5 of the file (one read) -> init (uploadKey)
//     -> for each batch of at most 30 parts:
//          [stop? -> targets of this part missing, or their signatures near their end?
//                      -> query the batch's remaining parts (signed URL and headers each)
//                   -> PUT part i to the target of part number i + 1, read from the file]*
//     -> commit (dentry id)
//
// Object storage signs at most 30 part numbers per query, and each signature lives only
// for the answer's expirationSeconds (900 s): the parts of a batch still to go are asked
// for again once less of that life remains than the margin (at least a minute, and twice
// the slowest part so far), so a slow line never sends a part under an expired signature.
// An empty file goes up as one empty part. Memory stays the same whatever the size of the
// file. A failure ends the file at once; nothing is retried here.
class DingtalkUploader {
public:
    static constexpr qint64 kPartSize = 1048576;
    static constexpr int kPartsPerQuery = 30;
    static constexpr int kSignatureSeconds = 900;  // when an answer does not say
    static constexpr qint64 kSignatureMarginMs = 60000;

    // Where one part goes and the headers object storage signed for it.
    struct PartTarget {
        int partNumber = 0;  // 1-based, as the answer gives it
        QString url;
        HttpHeaders headers;  // Authorization, x-oss-date and any other signed header
        int lifetimeSeconds = kSignatureSeconds;
    };

    enum class Existing { Refuse, Replace };

    explicit DingtalkUploader(DingtalkSession& session);

    // Done, Stopped, or a failure of its kind with the message after "序号n". An empty name
    // is the local file's own.
    DingtalkOutcome DingtalkUploadFile(const QString& localPath, const QString& name = {},
                                       Existing existing = Existing::Replace);
    // The upload key, or empty and why.
    DingtalkAnswer<QString> DingtalkUploadInit(const QString& md5, qint64 size, const QString& name);
    // The targets of parts firstPart..lastPart (1-based), in the answer's order; elements
    // without a part number, a URL, an Authorization or an x-oss-date are skipped. None, and
    // why.
    DingtalkAnswer<QList<PartTarget>> DingtalkUploadQuery(const QString& uploadKey, int firstPart, int lastPart);

    // An empty file is one part (of no bytes).
    static int PartCount(qint64 size) { return qMax(1, int((size + kPartSize - 1) / kPartSize)); }

private:
    // The targets asked for last, by part number, and since when they are signed.
    struct Batch {
        QHash<int, PartTarget> targets;
        QElapsedTimer age;
        qint64 lifetimeMs = 0;
    };
    // One file's upload from its init to its commit; made afresh for every file, so
    // nothing of one file is ever read while the next one goes.
    struct FileUpload {
        QString localPath;
        QString name;
        Existing existing = Existing::Replace;
        qint64 size = 0;
        int partCount = 0;
        int partsSent = 0;
        QString uploadKey;
        Batch batch;
        qint64 slowestPartMs = 0;

        qint64 PartSize(int index) const;
    };

    DingtalkOutcome Upload(const QString& localPath, const QString& name, Existing existing);
    DingtalkOutcome SendParts(FileUpload& file);
    static bool NeedsTargets(const FileUpload& file, int partNumber);
    DingtalkOutcome AskTargets(FileUpload& file, int firstPart, int lastPart);
    DingtalkOutcome SendPart(FileUpload& file, const PartTarget& target, int index);
    DingtalkOutcome Commit(const FileUpload& file);

    DingtalkSession& session_;
};
