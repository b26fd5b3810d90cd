#include "logs/LocationCodes.h"
#include "transfer/FileNames.h"
#include "transfer/StoreRun.h"
#include "stores/ftp/FtpStore.h"
#include "stores/ftp/FtpUploader.h"

namespace {

bool IsSendableFileName(const QString& name) {
    try {
        CheckFtpFileName(name);
        return true;
    } catch (const AppError&) {
        return false;
    }
}

}  // namespace

EntryResult FtpStore::FtpFileCheck(const QString& name, bool byFileName) {
    fileSize_ = 0;
    detailFlag_ = 0;
    EntryResult outcome;
    try {
        const QString lookUpName = byFileName ? FileNames::NamePart(name) : name;
        // An upload's temporary file is never a picture, however complete it may look.
        outcome = byFileName && IsFtpTemporaryName(lookUpName) ? EntryResult::NotOnStore() : LookUp(lookUpName);
    } catch (const FtpReplyError& e) {
        WriteErrorLog(LocationCode::kFtpFileCheck, ErrorText(e));
        outcome = e.Reply().IsEmptyFolderListing()
                      ? EntryResult::NotOnStore()
                      : NumberedFailure(e, QStringLiteral("：ftp服务器上图文不存在！详细信息：") + ErrorText(e));
    } catch (const std::exception& e) {
        WriteErrorLog(LocationCode::kFtpFileCheck, ErrorText(e));
        outcome = NumberedFailure(e, QStringLiteral("：ftp服务器上图文不存在！详细信息：") + ErrorText(e));
    }
    detailFlag_ = 1;
    return outcome;
}

// SIZE of the exact name answers for most files with one command; only a name it does not
// find is looked for in the listing, letter case ignored. A listing alone would miss names
// beyond a server's cap on listings, and costs time that grows with the folder; the client
// lists a folder once per login, however many variants are absent.
EntryResult FtpStore::LookUp(const QString& name) {
    if (IsSendableFileName(name)) {
        if (const std::optional<qint64> size = client_.Size(name)) {
            fileSize_ = *size;
            remoteName_ = name;
            return EntryResult::Done();
        }
    }
    const std::optional<QString> listed = client_.FindListed(name);
    if (!listed) return EntryResult::NotOnStore();
    remoteName_ = *listed;
    fileSize_ = IsSendableFileName(*listed) ? client_.Size(*listed).value_or(-1) : -1;
    return EntryResult::Done();
}
