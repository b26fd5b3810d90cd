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

// SIZE of the exact name answers with one command: there (with its size) or not there.
// Only a server that cannot answer SIZE for the name has its folder listed, once per login;
// a listing grows with the folder, and past the listing cap the names beyond it are never
// read, so a name not among the first ones counts as not there and the record says why.
// Names match exactly: on a server that tells letter case apart, "A.JPG" is another file.
QString FtpStore::LookUp(const QString& name) {
    // Such a name can be neither asked for nor fetched, nor be a line of a listing.
    if (!IsSendableFileName(name)) return kFtpNotOnServer;
    const FtpSizeAnswer answer = client_.AskSize(name);
    if (answer.kind == FtpSizeAnswer::Kind::Size) {
        fileSize_ = answer.size;
        return {};
    }
    if (answer.kind == FtpSizeAnswer::Kind::NotThere) return kFtpNotOnServer;
    if (client_.IsListed(name)) {
        fileSize_ = -1;
        return {};
    }
    if (client_.ListingCut())
        WriteErrorLog(LocationCode::kFtpFileCheck,
                      QStringLiteral("ftp服务器上文件夹“%1”的列表超过%2字节的上限，只在其前面的部分中查找了%3！")
                          .arg(client_.CurrentDir())
                          .arg(client_.ListingCap())
                          .arg(name));
    return kFtpNotOnServer;
}
