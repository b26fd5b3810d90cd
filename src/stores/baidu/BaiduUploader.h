#pragma once

#include <QString>
#include <QStringList>

#include "transfer/StoreResult.h"

class BaiduSession;
class ProgressReporter;
struct BaiduPartSet;

// One local file to its path on the netdisk:
//
//   cut 4 MiB parts, hashing them and the whole file in the same pass
//     -> precreate (uploadid; a file the netdisk holds already is done here, with its fs_id)
//     -> [stop check, superfile2 part i -> md5]* -> create (fs_id)
//
// With Existing::Refuse a file the netdisk holds under that path already is not replaced:
// create answers errno -8 and the outcome says so (existed), for the store to decide; with
// Existing::Replace it is overwritten (rtype 3).
//
// A failure ends the file at once; nothing is retried here (a refused token is the store's
// to renew). Failure texts are what follows "序号n".
class BaiduUploader {
public:
    enum class Existing { Refuse, Replace };

    struct Outcome {
        EntryResult result;
        QString fsId;          // the file's id on the netdisk, empty when it has none
        bool existed = false;  // refused: the netdisk holds a file under that path
    };

    explicit BaiduUploader(BaiduSession& session) : session_(session) {}

    Outcome Upload(const QString& localPath, const QString& remotePath, const QString& partFolder,
                   ProgressReporter& reporter, Existing existing = Existing::Replace);

private:
    // The file being sent: where it goes, its parts and the upload the netdisk opened.
    struct Plan {
        const QString& remotePath;
        const BaiduPartSet& parts;
        QByteArray rtype;  // "0" refuses an existing file, "3" overwrites it
        QString uploadId;
        bool existed = false;
    };

    QString Send(Plan& plan, ProgressReporter& reporter, QString& fsId);
    QString Precreate(Plan& plan, QString& rapidFsId);
    QString UploadParts(const Plan& plan, ProgressReporter& reporter, QStringList& serverMd5s);
    QString UploadPart(const Plan& plan, int index, QStringList& serverMd5s);
    QString Create(Plan& plan, const QStringList& serverMd5s, QString& fsId);

    BaiduSession& session_;
};
