#include "stores/ftp/FtpCopyChecker.h"

#include "net/FtpNames.h"
#include "stores/ftp/FtpLogin.h"
#include "stores/ftp/FtpRemoteFolder.h"
#include "stores/ftp/FtpStore.h"
#include "transfer/FileDigest.h"

FtpCopyChecker::FtpCopyChecker(CheckerContext context) : context_(std::move(context)) {
    client_.SetWorkCallback([this](const FtpWorkEvent&) { return !context_.stopAsked(); });
}

void FtpCopyChecker::ThrowIfStopped() const {
    if (context_.stopAsked()) throw VerifyStopped();
}

void FtpCopyChecker::Open() {
    CountRequest();
    LogInFtpStore(client_, context_.settings.ftp, context_.setup);
    EnterFolder();
    if (!folderMissing_) ReadListing();
}

// The store makes its folder when it is missing; a verification only notes that it is.
void FtpCopyChecker::EnterFolder() {
    const QStringList levels = FtpFolderLevels(context_.settings.ftp.F_folder);
    if (levels.isEmpty()) throw AppError(QStringLiteral("ftp服务器上的文件夹名为空！"));
    for (const QString& level : levels) {
        CountRequest();
        try {
            client_.ChangeDir(level);
        } catch (const FtpReplyError& refusal) {
            if (refusal.Reply().code != 550) throw;
            folderMissing_ = true;
            return;
        }
    }
}

void FtpCopyChecker::ReadListing() {
    CountRequest();
    QList<FtpListedFile> files;
    try {
        if (client_.HasFeature(QStringLiteral("MLST"))) {
            // A listing past the cap is used as far as it goes: a name beyond it is asked for by itself.
            files = client_.ListFiles(client_.ListingCap());
            listingHasSizes_ = true;
        } else {
            for (const QString& name : client_.List(client_.ListingCap())) files.append({name, -1, {}});
        }
    } catch (const FtpReplyError& refusal) {
        if (!refusal.Reply().IsEmptyFolderListing()) throw;
    }
    sizes_.reserve(files.size());
    for (const FtpListedFile& file : files) sizes_.insert(file.name, file.size);
}

std::optional<qint64> FtpCopyChecker::AskSize(const QString& name) {
    if (!IsSendableFtpFileName(name)) return std::nullopt;
    CountRequest();
    return client_.Size(name);
}

RemoteFile FtpCopyChecker::Find(const VerifyRow&, const LocalFile& local) {
    try {
        return FindListed(local);
    } catch (const FtpSocketError&) {
        ThrowIfStopped();
        throw;
    }
}

RemoteFile FtpCopyChecker::FindListed(const LocalFile& local) {
    if (folderMissing_) return {};
    const QString& name = local.name;
    if (!sizes_.contains(name)) {
        if (!local.exists) return {};
        // The listing may be cut short by the server, or older than a copy the service put
        // there while this run went on: a name it lacks is asked for once more by itself.
        const std::optional<qint64> size = AskSize(name);
        return size ? RemoteFile{true, *size, name} : RemoteFile{};
    }
    qint64 size = sizes_.value(name);
    if (!listingHasSizes_) {
        size = AskSize(name).value_or(-1);
        sizes_.insert(name, size);
    }
    return {true, size, name};
}

ContentAnswer FtpCopyChecker::Compare(const LocalFile& local, const RemoteFile& remote) {
    using Kind = ContentAnswer::Kind;
    if (!IsSendableFtpFileName(remote.ref)) return {Kind::Failed, QStringLiteral("文件名不能发送到ftp服务器")};
    Md5Sink sink;
    CountRequest();
    try {
        client_.Retrieve(remote.ref, sink);
    } catch (const FtpSocketError&) {
        ThrowIfStopped();
        throw;
    } catch (const FtpReplyError& refusal) {
        if (refusal.Reply().code == 550) return {Kind::Gone, QStringLiteral("下载时ftp服务器上已没有该文件")};
        return {Kind::Failed, QStringLiteral("下载失败：") + refusal.Reply().Text().trimmed()};
    }
    return CompareWithLocal(local, sink.Count(), sink.Hex(), context_.stopAsked);
}

bool FtpCopyChecker::Keeps(const LocalFile& local) const { return FtpStore::StoreKeeps(local.size); }
