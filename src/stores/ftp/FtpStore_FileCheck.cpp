#include "logs/LocationCodes.h"
#include "net/FtpNames.h"
#include "stores/ftp/FtpStore.h"
#include "stores/ftp/FtpUploader.h"
#include "transfer/FileNames.h"
#include "transfer/StoreRun.h"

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

// SIZE of the exact name answers with one command: there (with its size) or not there.
// Only a server that cannot answer SIZE for the name has its folder listed, once per login;
// a listing grows with the folder, and past the listing cap the names beyond it are never
// read, so a name not among the first ones counts as not there and the record says why.
// Names match exactly: on a server that tells letter case apart, "A.JPG" is another file.
EntryResult FtpStore::LookUp(const QString& name) {
    // Such a name can be neither asked for nor fetched, nor be a line of a listing.
    if (!IsSendableFtpFileName(name)) return EntryResult::NotOnStore();
    const FtpSizeAnswer answer = client_.AskSize(name);
    if (answer.kind == FtpSizeAnswer::Kind::Size) {
        fileSize_ = answer.size;
        return EntryResult::Done();
    }
    if (answer.kind == FtpSizeAnswer::Kind::NotThere) return EntryResult::NotOnStore();
    if (client_.IsListed(name)) {
        fileSize_ = -1;
        return EntryResult::Done();
    }
    if (client_.ListingCut())
        WriteErrorLog(LocationCode::kFtpFileCheck,
                      QStringLiteral("ftp服务器上文件夹“%1”的列表超过%2字节的上限，只在其前面的部分中查找了%3！")
                          .arg(client_.CurrentDir())
                          .arg(client_.ListingCap())
                          .arg(name));
    return EntryResult::NotOnStore();
}
