#include "stores/ftp/FtpUploader.h"

#include <QBuffer>
#include <QFileInfo>

#include "net/FtpClient.h"
#include "transfer/FileNames.h"
#include "transfer/ProgressReporter.h"
#include "stores/PartFiles.h"
#include "stores/ftp/FtpStore.h"

QString FtpTemporaryName(const QString& finalName) { return finalName + kFtpTemporarySuffix; }

bool IsFtpTemporaryName(const QString& name) { return name.endsWith(kFtpTemporarySuffix, Qt::CaseInsensitive); }

FtpUploader::FtpUploader(FtpClient& client, ProgressReporter& reporter, Hooks hooks)
    : client_(client), reporter_(reporter), hooks_(std::move(hooks)) {}

qint64 FtpUploader::PacedRate(int partPauseMs) { return partPauseMs > 0 ? kFtpPartSize * 1000 / partPauseMs : 0; }

qint64 FtpUploader::Upload(const QString& localPath, const QString& partFolder, int partPauseMs) {
    const QString finalName = FileNames::NamePart(localPath);
    CheckFtpFileName(finalName);
    // Such a file could never be told from an upload cut short, nor be found by a restore.
    if (IsFtpTemporaryName(finalName))
        throw AppError(QStringLiteral("图文名称“%1”以%2结尾，与上传时的临时文件名冲突！").arg(finalName, kFtpTemporarySuffix));
    const QString tmp = FtpTemporaryName(finalName);
    const bool mayLeaveTmp = client_.IsConnected();
    try {
        const qint64 size = SendToTemporary(localPath, tmp, partFolder, partPauseMs);
        CheckRemoteSize(tmp, size);
        PutInPlace(tmp, finalName);
        return size;
    } catch (...) {
        if (mayLeaveTmp) RemoveTemporary(tmp);
        throw;
    }
}

qint64 FtpUploader::SendToTemporary(const QString& localPath, const QString& tmp, const QString& partFolder,
                                    int partPauseMs) {
    if (client_.AppendRefused()) {
        const qint64 size = QFileInfo(localPath).size();
        reporter_.StartFile(size);
        SendWhole(localPath, tmp, size, partPauseMs);
        return size;
    }
    const PartSet parts = CutParts(localPath, partFolder, kFtpPartSize);
    reporter_.StartFile(parts.fileSize);
    // Creates the temporary file, or cuts one left by an earlier attempt to nothing.
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    client_.Store(tmp, empty);
    try {
        SendParts(tmp, parts, partPauseMs);
    } catch (const FtpAppendRefused&) {
        reporter_.RestartBytes(parts.fileSize);
        SendWhole(localPath, tmp, parts.fileSize, partPauseMs);
    }
    return parts.fileSize;
}

void FtpUploader::SendParts(const QString& tmp, const PartSet& parts, int partPauseMs) {
    for (int i = 0; i < parts.count; ++i) {
        hooks_.checkStop();
        if (partPauseMs > 0) hooks_.sleep(partPauseMs);
        reporter_.StartPart(i, parts.count);
        client_.Append(tmp, parts.PathOf(i));
        reporter_.FinishPart(parts.SizeOf(i));
    }
}

// One STOR from the local file, no faster on average than the parts with their pauses,
// which is what the pause is there for: a server or line that must not be flooded.
void FtpUploader::SendWhole(const QString& localPath, const QString& tmp, qint64 size, int partPauseMs) {
    hooks_.checkStop();
    reporter_.StartPart(0, 1);
    client_.Store(tmp, localPath, PacedRate(partPauseMs));
    reporter_.FinishPart(size);
}

// A server that lost or doubled a part still answers every APPE with success; its SIZE
// tells. Servers without SIZE are taken at their word.
void FtpUploader::CheckRemoteSize(const QString& tmp, qint64 localSize) {
    if (!client_.HasFeature(QStringLiteral("SIZE"))) return;
    const std::optional<qint64> remoteSize = client_.Size(tmp);
    if (!remoteSize)
        throw AppError(QStringLiteral("ftp服务器没有报告上传后的文件大小：%1").arg(client_.LastReply().Raw()));
    if (*remoteSize != localSize)
        throw AppError(QStringLiteral("上传后ftp服务器上的文件大小（%1字节）与本地文件大小（%2字节）不一致！")
                           .arg(*remoteSize)
                           .arg(localSize));
}

void FtpUploader::PutInPlace(const QString& tmp, const QString& finalName) {
    try {
        client_.Rename(tmp, finalName);
    } catch (const FtpRenameTargetRefused& refused) {
        // Windows servers among others will not rename onto an existing name. The older
        // copy goes only now that the new one is complete on the server.
        try {
            client_.Delete(finalName);
        } catch (const FtpReplyError&) {
            throw refused;
        }
        client_.Rename(tmp, finalName);
    }
}

void FtpUploader::RemoveTemporary(const QString& tmp) noexcept {
    if (hooks_.stopAsked()) return;  // a stop ends the run at once
    const bool newLogin = !client_.IsConnected();
    try {
        if (newLogin) client_.Reconnect();
        client_.Delete(tmp);
    } catch (const std::exception&) {
        // Left behind, it never counts as a picture, and the next upload of the file reuses it.
    }
    // The run goes on as after any lost connection: the login that was lost stays lost.
    if (newLogin) client_.HangUp();
}
