#include "logs/LocationCodes.h"
#include "transfer/FileNames.h"
#include "transfer/StoreRun.h"
#include "stores/ftp/FtpStore.h"
#include "stores/ftp/FtpUploader.h"

namespace {

// How some servers answer the listing of an empty folder.
const QString kEmptyFolderReply = QStringLiteral("Directory not found.\r\n");

bool IsSendableFileName(const QString& name) {
    try {
        CheckFtpFileName(name);
        return true;
    } catch (const AppError&) {
        return false;
    }
}

}  // namespace

QString FtpStore::FtpFileCheck(const QString& name, bool byFileName) {
    fileSize_ = 0;
    detailFlag_ = 0;
    QString outcome;
    try {
        const QString lookUpName = byFileName ? FileNames::NamePart(name) : name;
        // An upload's temporary file is never a picture, however complete it may look.
        outcome = byFileName && IsFtpTemporaryName(lookUpName) ? kFtpNotOnServer : LookUp(lookUpName);
    } catch (const std::exception& e) {
        const QString message = ErrorText(e);
        WriteErrorLog(LocationCode::kFtpFileCheck, message);
        outcome = message == kEmptyFolderReply
                      ? kFtpNotOnServer
                      : Numbered(QStringLiteral("：ftp服务器上图文不存在！详细信息：") + message);
    }
    detailFlag_ = 1;
    return outcome;
}

// SIZE of the exact name answers for most files with one command; only a name it does not
// find is looked for in the listing, letter case ignored. A listing alone would miss names
// beyond a server's cap on listings, and costs time that grows with the folder; the client
// lists a folder once per login, however many variants are absent.
QString FtpStore::LookUp(const QString& name) {
    if (IsSendableFileName(name)) {
        if (const std::optional<qint64> size = client_.Size(name)) {
            fileSize_ = *size;
            remoteName_ = name;
            return {};
        }
    }
    const std::optional<QString> listed = client_.FindListed(name);
    if (!listed) return kFtpNotOnServer;
    remoteName_ = *listed;
    fileSize_ = IsSendableFileName(*listed) ? client_.Size(*listed).value_or(-1) : -1;
    return {};
}
