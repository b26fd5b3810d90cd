#include "logs/LocationCodes.h"
#include "service/FileNames.h"
#include "service/TransferService.h"
#include "stores/ftp/FtpStore.h"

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
        outcome = LookUp(byFileName ? FileNames::NamePart(name) : name);
    } catch (const std::exception& e) {
        const QString message = ErrorText(e);
        service_.WriteErrorLog(LocationCode::kFtpFileCheck, message);
        outcome = message == kEmptyFolderReply
                      ? kFtpNotOnServer
                      : Numbered(QStringLiteral("：ftp服务器上图文不存在！详细信息：") + message);
    }
    detailFlag_ = 1;
    return outcome;
}

// SIZE of the exact name answers for most files with one command; only a name it does not
// find is looked for in the listing, letter case ignored. A listing alone would miss names
// beyond a server's cap on listings, and costs time that grows with the folder.
QString FtpStore::LookUp(const QString& name) {
    if (IsSendableFileName(name)) {
        if (const std::optional<qint64> size = client_.Size(name)) {
            fileSize_ = *size;
            remoteName_ = name;
            return {};
        }
    }
    const QStringList names = client_.List();
    for (const QString& listed : names) {
        if (listed.compare(name, Qt::CaseInsensitive) != 0) continue;
        remoteName_ = listed;
        fileSize_ = IsSendableFileName(listed) ? client_.Size(listed).value_or(-1) : -1;
        return {};
    }
    return kFtpNotOnServer;
}
