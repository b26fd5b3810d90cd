#include "config/SetupSettings.h"
#include "logs/LocationCodes.h"
#include "transfer/Clock.h"
#include "transfer/FileNames.h"
#include "transfer/StoreRun.h"
#include "stores/ftp/FtpStore.h"
#include "stores/ftp/FtpUploader.h"

// The steps are FtpUploader's: the file travels under a temporary name and takes its final
// name only once complete, so the server never shows a partial picture under that name.
EntryResult FtpStore::FtpUploadFile() {
    detailFlag_ = 1;
    fileSize_ = 0;  // the upload announces its own sizes to the progress panel
    try {
        FtpUploader uploader(
            client_, Reporter(),
            {[this] { CheckStop(); }, [this] { return StopAsked(); },
             [this](int ms) { CurrentRun().clock.SleepMs(ms); }, [this] { return CurrentRun().clock.WallTime(); }},
            leftovers_);
        fileSize_ = uploader.Upload(localPath_, PartFolder(), CurrentRun().setup.ftpPartPauseMs);
        return EntryResult::Done();
    } catch (const std::exception& e) {
        const QString message = ErrorText(e);
        WriteErrorLog(LocationCode::kFtpUpload, message);
        return NumberedFailure(e, QStringLiteral("：上传失败！详细信息：") + message);
    }
}

EntryResult FtpStore::FtpDownloadFile() {
    detailFlag_ = 1;
    try {
        Reporter().StartFile(qMax<qint64>(fileSize_, 0));
        Reporter().StartPart(0, 1);
        // The file reaches its final name only complete and, when SIZE told, of that size;
        // an older file of that name stays until then.
        const std::optional<qint64> expected = fileSize_ >= 0 ? std::optional<qint64>(fileSize_) : std::nullopt;
        const qint64 received = client_.Retrieve(FileNames::NamePart(localPath_), localPath_, expected);
        Reporter().FinishPart(received);
        return EntryResult::Done();
    } catch (const FtpIncompleteDownload& e) {
        return NumberedFailure(e, QStringLiteral("：下载失败！异常或终止传输！"));
    } catch (const std::exception& e) {
        const QString message = ErrorText(e);
        WriteErrorLog(LocationCode::kFtpDownload, message);
        return NumberedFailure(e, QStringLiteral("：下载失败！详细信息：") + message);
    }
}
