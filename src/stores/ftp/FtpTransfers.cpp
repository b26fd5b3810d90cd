#include <QBuffer>

#include "config/SetupSettings.h"
#include "logs/LocationCodes.h"
#include "service/Clock.h"
#include "service/FileNames.h"
#include "service/TransferService.h"
#include "stores/PartFiles.h"
#include "stores/ftp/FtpStore.h"

QString FtpStore::FtpUploadFile() {
    detailFlag_ = 1;
    try {
        const QString remoteName = FileNames::NamePart(localPath_);
        CheckFtpFileName(remoteName);
        const PartSet parts = CutParts(localPath_, PartFolder(), kFtpPartSize);
        fileSize_ = parts.fileSize;
        reporter_->StartFile(fileSize_);
        // Creates the remote file, or cuts an older one to nothing, before the parts go on.
        QBuffer empty;
        empty.open(QIODevice::ReadOnly);
        client_.Store(remoteName, empty);
        SendParts(remoteName, parts);
        CheckRemoteSize(remoteName, parts.fileSize);
        return {};
    } catch (const std::exception& e) {
        const QString message = ErrorText(e);
        service_.WriteErrorLog(LocationCode::kFtpUpload, message);
        return Numbered(QStringLiteral("：上传失败！详细信息：") + message);
    }
}

void FtpStore::SendParts(const QString& remoteName, const PartSet& parts) {
    for (int i = 0; i < parts.count; ++i) {
        CheckStop();
        PauseBeforePart();
        reporter_->StartPart(i, parts.count);
        client_.Append(remoteName, parts.PathOf(i));
        reporter_->FinishPart(parts.SizeOf(i));
    }
}

void FtpStore::PauseBeforePart() {
    const int pauseMs = service_.Setup().ftpPartPauseMs;
    if (pauseMs > 0) service_.Time().SleepMs(pauseMs);
}

// A server that lost or doubled a part still answers every APPE with success; its SIZE
// tells. Servers without SIZE are taken at their word.
void FtpStore::CheckRemoteSize(const QString& remoteName, qint64 localSize) {
    if (!client_.HasFeature(QStringLiteral("SIZE"))) return;
    const std::optional<qint64> remoteSize = client_.Size(remoteName);
    if (!remoteSize)
        throw AppError(QStringLiteral("ftp服务器没有报告上传后的文件大小：%1").arg(client_.LastReply().Raw()));
    if (*remoteSize != localSize)
        throw AppError(QStringLiteral("上传后ftp服务器上的文件大小（%1字节）与本地文件大小（%2字节）不一致！")
                           .arg(*remoteSize)
                           .arg(localSize));
}

QString FtpStore::FtpDownloadFile() {
    detailFlag_ = 1;
    try {
        reporter_->StartFile(qMax<qint64>(fileSize_, 0));
        reporter_->StartPart(0, 1);
        // The file reaches its final name only complete and, when SIZE told, of that size;
        // an older file of that name stays until then.
        const std::optional<qint64> expected = fileSize_ >= 0 ? std::optional<qint64>(fileSize_) : std::nullopt;
        const qint64 received = client_.Retrieve(remoteName_, localPath_, expected);
        reporter_->FinishPart(received);
        return {};
    } catch (const FtpIncompleteDownload&) {
        return Numbered(QStringLiteral("：下载失败！异常或终止传输！"));
    } catch (const std::exception& e) {
        const QString message = ErrorText(e);
        service_.WriteErrorLog(LocationCode::kFtpDownload, message);
        return Numbered(QStringLiteral("：下载失败！详细信息：") + message);
    }
}
