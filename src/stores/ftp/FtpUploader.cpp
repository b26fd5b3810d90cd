#include "stores/ftp/FtpUploader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include "base/LocalFileError.h"
#include "net/FtpClient.h"
#include "stores/KeptCopyName.h"
#include "stores/PartFiles.h"
#include "stores/ftp/FtpFolderTidy.h"
#include "stores/ftp/FtpStore.h"
#include "transfer/FileNames.h"
#include "transfer/ProgressReporter.h"

FtpUploader::FtpUploader(FtpClient& client, ProgressReporter& reporter, Hooks hooks, FtpLeftovers& leftovers)
    : client_(client), reporter_(reporter), hooks_(std::move(hooks)), leftovers_(leftovers) {}

namespace {

// The standing copy under the final name, read back to be compared, in the part folder.
const QString kStandingCopyName = QStringLiteral("T_StandingCopy");

constexpr qint64 kCompareBufferSize = 64 * 1024;

void OpenToRead(QFile& file) {
    if (!file.open(QIODevice::ReadOnly))
        throw LocalFileError(QStringLiteral("无法读取本地文件%1：%2").arg(file.fileName(), file.errorString()));
}

// Two local files of the same size, compared piece by piece.
bool SameBytes(const QString& pathA, const QString& pathB) {
    QFile a(pathA);
    QFile b(pathB);
    OpenToRead(a);
    OpenToRead(b);
    for (;;) {
        const QByteArray pieceA = a.read(kCompareBufferSize);
        const QByteArray pieceB = b.read(kCompareBufferSize);
        if (pieceA != pieceB) return false;
        if (pieceA.isEmpty()) return a.error() == QFileDevice::NoError && b.error() == QFileDevice::NoError;
    }
}

}  // namespace

qint64 FtpUploader::PacedRate(int partPauseMs) { return partPauseMs > 0 ? kFtpPartSize * 1000 / partPauseMs : 0; }

qint64 FtpUploader::Upload(const QString& localPath, const QString& partFolder, int partPauseMs) {
    const QString finalName = FileNames::NamePart(localPath);
    CheckFtpFileName(finalName);
    // Such a file could never be told from an upload cut short, nor be found by a restore.
    if (IsFtpTemporaryName(finalName))
        throw AppError(
            QStringLiteral("图文名称“%1”以%2结尾，与上传时的临时文件名冲突！").arg(finalName, kFtpTemporarySuffix));
    CheckNameFits(finalName);
    TidyLeftovers();
    if (client_.IsConnected())
        FtpFolderTidy(client_, leftovers_.Folders(), hooks_.record, hooks_.now).BeforeUpload(finalName);
    names_ = FtpUploadNames::For(finalName);
    localPath_ = localPath;
    partFolder_ = partFolder;
    asideMayHold_ = false;
    keepAside_ = false;
    placed_ = false;
    size_ = -1;
    const bool mayTidy = client_.IsConnected();
    try {
        const qint64 size = SendToTemporary(localPath, partFolder, partPauseMs);
        size_ = size;
        CheckRemoteSize(names_.temporary, size);
        PutInPlace();
        CheckRemoteSize(names_.final, size);
        DropAside();
        return size;
    } catch (const FtpReplyError& refusal) {
        if (mayTidy) Tidy();
        if (EncodedSize(finalName) > kFtpNameMaxBytes) throw NameTooLong(finalName, refusal);
        throw;
    } catch (...) {
        if (mayTidy) Tidy();
        throw;
    }
}

// Temporary names never grow with the final name, so only the final name itself can be too
// long for the server's file system. Longer than 255 characters it is too long for every
// common one; between 255 bytes and 255 characters only the server can tell (Windows takes
// it, Linux does not).
void FtpUploader::CheckNameFits(const QString& finalName) const {
    if (finalName.size() > kFtpNameMaxBytes)
        throw AppError(QStringLiteral("图文名称“%1”有%2个字符，超过ftp服务器文件名%3个字符的上限！")
                           .arg(finalName)
                           .arg(finalName.size())
                           .arg(kFtpNameMaxBytes));
}

qsizetype FtpUploader::EncodedSize(const QString& name) const {
    return FtpNameCodec(client_.EncodingUtf8()).Encode(name).size();
}

// The server's refusal of a final name longer than most file systems take says so.
AppError FtpUploader::NameTooLong(const QString& finalName, const FtpReplyError& refusal) const {
    return AppError(QStringLiteral("图文名称“%1”有%2字节，超过ftp服务器文件名%3字节的上限！服务器的回答：%4")
                        .arg(finalName)
                        .arg(EncodedSize(finalName))
                        .arg(kFtpNameMaxBytes)
                        .arg(ErrorText(refusal).trimmed()));
}

// Parts exist for the pause between them; without a pause, one STOR straight from the file
// puts the same bytes on the line without a data connection and a part file per MiB.
qint64 FtpUploader::SendToTemporary(const QString& localPath, const QString& partFolder, int partPauseMs) {
    if (client_.AppendRefused() || partPauseMs <= 0) {
        const qint64 size = QFileInfo(localPath).size();
        reporter_.StartFile(size);
        SendWhole(localPath, size, partPauseMs);
        return size;
    }
    const PartSet parts = CutParts(localPath, partFolder, kFtpPartSize);
    reporter_.StartFile(parts.fileSize);
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    client_.Store(names_.temporary, empty);
    try {
        SendParts(parts, partPauseMs);
    } catch (const FtpAppendRefused&) {
        reporter_.RestartBytes(parts.fileSize);
        SendWhole(localPath, parts.fileSize, partPauseMs);
    }
    return parts.fileSize;
}

void FtpUploader::SendParts(const PartSet& parts, int partPauseMs) {
    for (int i = 0; i < parts.count; ++i) {
        hooks_.checkStop();
        if (partPauseMs > 0) hooks_.sleep(partPauseMs);
        reporter_.StartPart(i, parts.count);
        client_.Append(names_.temporary, parts.PathOf(i));
        reporter_.FinishPart(parts.SizeOf(i));
    }
}

// One STOR from the local file, no faster on average than the parts with their pauses,
// which is what the pause is there for: a server or line that must not be flooded.
void FtpUploader::SendWhole(const QString& localPath, qint64 size, int partPauseMs) {
    hooks_.checkStop();
    reporter_.StartPart(0, 1);
    client_.Store(names_.temporary, localPath, PacedRate(partPauseMs));
    reporter_.FinishPart(size);
}

// A server that lost or doubled a part still answers every APPE with success, and a name
// can change hands between two commands; SIZE tells. Servers without SIZE are taken at
// their word.
void FtpUploader::CheckRemoteSize(const QString& name, qint64 localSize) {
    if (!client_.HasFeature(QStringLiteral("SIZE"))) return;
    const std::optional<qint64> remoteSize = client_.Size(name);
    if (!remoteSize)
        throw AppError(QStringLiteral("ftp服务器没有报告上传后的文件大小：%1").arg(client_.LastReply().Raw()));
    if (*remoteSize != localSize)
        throw AppError(QStringLiteral("上传后ftp服务器上的文件大小（%1字节）与本地文件大小（%2字节）不一致！")
                           .arg(*remoteSize)
                           .arg(localSize));
}

void FtpUploader::PutInPlace() {
    KeepDifferingCopy();
    try {
        client_.Rename(names_.temporary, names_.final);
        placed_ = true;
        return;
    } catch (const FtpRenameTargetRefused&) {
        // The older copy did not move, or there is none: the refusal says why.
        if (!StepAside()) throw;
    }
    client_.Rename(names_.temporary, names_.final);
    placed_ = true;
}

// A copy under the final name that differs from the local file may be the only good one (a
// local file cut short, overwritten or encrypted in place since it was sent): it moves to a
// dated name of its own in the same folder and stays there. Only a copy of the same size and
// the same bytes is replaced as before; where the server tells no size, any copy there is kept.
void FtpUploader::KeepDifferingCopy() {
    const FtpSizeAnswer standing = client_.AskSize(names_.final);
    if (standing.kind == FtpSizeAnswer::Kind::NotThere) return;
    if (standing.kind == FtpSizeAnswer::Kind::Size && standing.size == size_ && StandingCopyIsTheSame()) return;
    names_.aside = KeptCopyName::For(names_.final, hooks_.now());
    // A copy kept in the same second is never renamed over; the row goes again later.
    if (client_.AskSize(names_.aside).kind == FtpSizeAnswer::Kind::Size)
        throw AppError(QStringLiteral("ftp服务器上已有“%1”，此刻无法再保留“%2”原有的副本，未替换！")
                           .arg(names_.aside, names_.final));
    keepAside_ = true;
    if (StepAside() || standing.kind != FtpSizeAnswer::Kind::Size) return;
    throw AppError(QStringLiteral("ftp服务器上已有大小不同的“%1”（%2字节），无法将它保留为“%3”，未替换：%4")
                       .arg(names_.final)
                       .arg(standing.size)
                       .arg(names_.aside, client_.LastReply().Raw()));
}

// Only its bytes tell a copy of the same size from this file. A copy that cannot be read is
// never replaced: a refusal fails the file, a lost line stays a lost line.
bool FtpUploader::StandingCopyIsTheSame() {
    hooks_.checkStop();
    if (!QDir().mkpath(partFolder_))
        throw LocalFileError(QStringLiteral("无法创建分片文件夹%1").arg(QDir::toNativeSeparators(partFolder_)));
    const QString copyPath = QDir(partFolder_).filePath(kStandingCopyName);
    const auto remove = qScopeGuard([&copyPath] { QFile::remove(copyPath); });
    try {
        client_.Retrieve(names_.final, copyPath, size_);
    } catch (const FtpReplyError& refusal) {
        throw AppError(QStringLiteral("无法读取ftp服务器上已有的“%1”以比较内容，未替换：%2")
                           .arg(names_.final, ErrorText(refusal).trimmed()));
    } catch (const FtpIncompleteDownload& incomplete) {
        throw AppError(QStringLiteral("无法完整读取ftp服务器上已有的“%1”以比较内容，未替换：%2")
                           .arg(names_.final, ErrorText(incomplete)));
    }
    return SameBytes(copyPath, localPath_);
}

// Windows servers among others will not rename onto an existing name. The older copy steps
// aside under a name of its own, never deleted before the new one stands under the final
// name; should the new one not get there, Tidy() puts the older one back.
bool FtpUploader::StepAside() {
    asideMayHold_ = true;
    try {
        client_.Rename(names_.final, names_.aside);
        return true;
    } catch (const FtpReplyError&) {
        asideMayHold_ = false;  // a refusal moved nothing
        return false;
    }
}

// The older copy goes only now that the new one is checked under the final name. Should the
// server refuse (a file held), it stays under its aside name, which is never taken for a
// picture, and a later upload into the folder tries again.
void FtpUploader::DropAside() {
    if (!asideMayHold_) return;
    if (keepAside_) {
        asideMayHold_ = false;
        return;
    }
    try {
        client_.Delete(names_.aside);
    } catch (const FtpReplyError&) {
        leftovers_.Add(Attempt());
    }
    asideMayHold_ = false;
}

FtpLeftover FtpUploader::Attempt() const {
    FtpLeftover attempt{client_.CurrentDir(), names_, asideMayHold_, placed_};
    attempt.keepAside = keepAside_;
    attempt.size = size_;
    return attempt;
}

// Earlier attempts into this folder that could not be tidied: a lost line here fails this
// upload as it would fail anyway, and they stay for the next one.
void FtpUploader::TidyLeftovers() {
    if (!client_.IsConnected()) return;
    QList<FtpLeftover> pending = leftovers_.TakeIn(client_.CurrentDir());
    for (qsizetype i = 0; i < pending.size(); ++i) {
        try {
            if (!TidyAttempt(pending[i]) && ++pending[i].laterTries < FtpLeftovers::kMaxTries)
                leftovers_.Add(pending[i]);
        } catch (...) {
            for (qsizetype j = i; j < pending.size(); ++j) leftovers_.Add(pending[j]);
            throw;
        }
    }
}

void FtpUploader::Tidy() noexcept {
    FtpLeftover attempt = Attempt();
    if (placed_ && !asideMayHold_) return;  // the temporary file took the final name
    if (hooks_.stopAsked()) {
        leftovers_.Add(attempt);  // a stop ends the run at once
        return;
    }
    const bool newLogin = !client_.IsConnected();
    bool done = false;
    try {
        if (newLogin) client_.Reconnect();
        done = TidyAttempt(attempt);
    } catch (const std::exception&) {
    }
    if (!done) leftovers_.Add(attempt);
    // The run goes on as after any lost connection: the login that was lost stays lost.
    if (newLogin) client_.HangUp();
}

// Puts an older copy that stepped aside back, or drops it once the new one took the final
// name, and removes the temporary file, unless the final name may be empty. True when
// nothing is left to tidy; throws a lost line.
bool FtpUploader::TidyAttempt(FtpLeftover& attempt) {
    if (attempt.asideMayHold) {
        // Once placed, a put-back would be refused, or would put the older copy over the new.
        // A kept copy is never deleted.
        const bool finalStands = attempt.keepAside ? attempt.placed || PutKeptCopyBack(attempt.names)
                                 : attempt.placed  ? DropAsideIfFinalStands(attempt.names, attempt.size)
                                                   : PutOlderCopyBack(attempt.names);
        if (!finalStands) return false;
        attempt.asideMayHold = false;
    }
    if (attempt.placed) return true;
    try {
        client_.Delete(attempt.names.temporary);
        return true;
    } catch (const FtpReplyError&) {
        // Gone already (it took the final name, or was never made), or held by the server.
        return client_.AskSize(attempt.names.temporary).kind != FtpSizeAnswer::Kind::Size;
    }
}

// True when the final name holds a file again. A refused put-back may mean the final name
// is taken (the older copy never left it, or the new one reached it before the line went)
// or that the server holds one of the files; only a file seen there lets the temporary copy
// go, since it may be the one complete copy left.
bool FtpUploader::PutOlderCopyBack(const FtpUploadNames& names) {
    try {
        client_.Rename(names.aside, names.final);
        return true;
    } catch (const FtpReplyError&) {
    }
    return DropAsideIfFinalStands(names, -1);
}

// A kept copy goes back under the final name when the new copy did not take it; when a file
// stands there already (the new copy got there before the line went), it stays kept.
bool FtpUploader::PutKeptCopyBack(const FtpUploadNames& names) {
    try {
        client_.Rename(names.aside, names.final);
        return true;
    } catch (const FtpReplyError&) {
    }
    return client_.AskSize(names.final).kind == FtpSizeAnswer::Kind::Size;
}

// The older copy still aside goes once a whole file stands under the final name: this
// program puts only checked files there. When the new copy took the name, the file there must
// still be of its size (newSize); another size means another writer has the name since,
// perhaps still writing, and the older copy stays. True when nothing stays aside.
bool FtpUploader::DropAsideIfFinalStands(const FtpUploadNames& names, qint64 newSize) {
    const FtpSizeAnswer standing = client_.AskSize(names.final);
    if (standing.kind != FtpSizeAnswer::Kind::Size || (newSize >= 0 && standing.size != newSize)) return false;
    try {
        client_.Delete(names.aside);
        return true;
    } catch (const FtpReplyError&) {
        // Not there (it never stepped aside), or held by the server for now.
        return client_.AskSize(names.aside).kind == FtpSizeAnswer::Kind::NotThere;
    }
}
