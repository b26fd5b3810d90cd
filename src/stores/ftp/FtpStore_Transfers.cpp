#include <QFile>

#include "config/SetupSettings.h"
#include "logs/LocationCodes.h"
#include "stores/LocalDownloadName.h"
#include "stores/RestoredFilePlacement.h"
#include "stores/ftp/FtpStore.h"
#include "stores/ftp/FtpUploader.h"
#include "transfer/Clock.h"
#include "transfer/FileNames.h"
#include "transfer/StoreRun.h"

// The steps are FtpUploader's: the file travels under a temporary name and takes its final
// name only once complete, so the server never shows a partial picture under that name.
EntryResult FtpStore::FtpUploadFile() {
    detailFlag_ = 1;
    fileSize_ = 0;  // the upload announces its own sizes to the progress panel
    try {
        FtpUploader uploader(client_, Reporter(),
                             {[this] { CheckStop(); }, [this] { return StopAsked(); },
                              [this](int ms) { CurrentRun().clock.SleepMs(ms); },
                              [this](const QString& message) { WriteErrorLog(LocationCode::kFtpUpload, message); },
                              [this] { return CurrentRun().clock.WallTime(); }},
                             leftovers_);
        fileSize_ = uploader.Upload(localPath_, PartFolder(), CurrentRun().setup.ftpPartPauseMs);
        return EntryResult::Done();
    } catch (const std::exception& e) {
        const QString message = ErrorText(e);
        if (StoreRecordsFailure(e)) WriteErrorLog(LocationCode::kFtpUpload, message);
        return NumberedFailure(e, QStringLiteral("：上传失败！详细信息：") + message);
    }
}

// The file lands under a short name of the program's own beside its target, complete and,
// when SIZE told, of that size, and only then takes its place: never over a differing local
// file (PlaceRestoredFile).
EntryResult FtpStore::FtpDownloadFile() {
    detailFlag_ = 1;
    const QString downloadPath = LocalDownloadPath(localPath_);
    try {
        Reporter().StartFile(qMax<qint64>(fileSize_, 0));
        Reporter().StartPart(0, 1);
        const std::optional<qint64> expected = fileSize_ >= 0 ? std::optional<qint64>(fileSize_) : std::nullopt;
        const qint64 received = client_.Retrieve(FileNames::NamePart(localPath_), downloadPath, expected);
        const RestoredPlace place = PlaceRestoredFile(downloadPath, localPath_, CurrentRun().mode == StoreMode::Probe);
        Reporter().FinishPart(received);
        return EntryResult::Done(place.Note());
    } catch (const FtpIncompleteDownload& e) {
        QFile::remove(downloadPath);
        return NumberedFailure(e, QStringLiteral("：下载失败！异常或终止传输！"));
    } catch (const std::exception& e) {
        QFile::remove(downloadPath);
        const QString message = ErrorText(e);
        if (StoreRecordsFailure(e)) WriteErrorLog(LocationCode::kFtpDownload, message);
        return NumberedFailure(e, QStringLiteral("：下载失败！详细信息：") + message);
    }
}
