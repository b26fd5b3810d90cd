#include "stores/StoreEntryLoop.h"

#include <QDateTime>
#include <QFileInfo>

#include "base/AppError.h"
#include "stores/LocalDownloadName.h"
#include "transfer/Clock.h"
#include "transfer/FileNames.h"
#include "transfer/StatusTexts.h"
#include "transfer/UiSink.h"

namespace {

// What tells a file that is still being written: its size and its modification time.
struct FileStamp {
    qint64 size = -1;
    qint64 modifiedMs = 0;

    static FileStamp Of(const QString& path) {
        const QFileInfo info(path);
        return {info.size(), info.lastModified().toMSecsSinceEpoch()};
    }
    bool operator==(const FileStamp&) const = default;
};

}  // namespace

void StoreEntryLoop::Run(StoreRun& run) {
    run_ = &run;
    run.result = StoreResult();
    BeginRun();
    if (run.StopAsked()) {
        // A stop asked for before this store began: it neither connects nor counts.
        run.result.runFailure = NumberedFailure(OutcomeKind::Stopped, QStringLiteral("：终止传输！"));
    } else if (EntryResult authorized = Authorize(); authorized.Failed()) {
        run.result.runFailure = std::move(authorized);
    } else {
        RunEntries();
    }
    run_ = nullptr;
}

void StoreEntryLoop::RunEntries() {
    StoreRun& run = *run_;
    reporter_.emplace(run.sink, run.clock);
    try {
        Open();
        if (run.mode == StoreMode::Probe) UseTestFile();
        const QStringList files = run.fileList;
        run.sink.ProgressPanel(ProgressOp::Begin, int(files.size()));
        const qint64 startMs = run.clock.MonotonicMs();
        if (!run.backup && run.mode == StoreMode::Transfer) BeforeRestore();
        for (int i = 0; i < files.size(); ++i) Entry(i, files.at(i));
        run.result.elapsedText = StatusTexts::ElapsedText(run.clock.MonotonicMs() - startMs);
    } catch (const std::exception& e) {
        run.result.runFailure = FailureOf(e, RunFailureText(e));
    }
    Close();
    run.sink.ProgressPanel(ProgressOp::End, 0);
    reporter_.reset();
}

void StoreEntryLoop::UseTestFile() {
    const QString path = WriteTestFile();
    run_->fileList.clear();
    if (QFileInfo::exists(path)) run_->fileList.append(path);
}

void StoreEntryLoop::Entry(int index, const QString& entry) {
    if (run_->StopAsked()) RaiseStop();
    run_->sink.ProgressPanel(ProgressOp::Step, 0);
    itemNumber_ = index < run_->entryNumbers.size() ? run_->entryNumbers.at(index) : index + 1;
    BeginEntry();
    if (run_->backup) {
        run_->result.entries.append(BackupEntry(index, entry));
    } else {
        RestoreEntry(index, entry);
    }
}

EntryResult StoreEntryLoop::BackupEntry(int index, const QString& entry) {
    const bool transfer = run_->mode == StoreMode::Transfer;
    const StoreEntry file{index, transfer ? run_->bakPath + entry : entry,
                          transfer ? entry : FileNames::NamePart(entry)};
    if (!QFileInfo(file.localPath).isFile())
        return NumberedFailure(OutcomeKind::Refused, QStringLiteral("：上传图文失败！原始图文不存在！"));
    // The store sent what the file held when it read it; a file the business program was
    // still writing went up cut short (or failed the store's size check), so it goes again
    // whole at a later attempt without spending one.
    const FileStamp before = FileStamp::Of(file.localPath);
    EntryResult result = Upload(file);
    const bool judged = result.kind == OutcomeKind::Done || result.kind == OutcomeKind::Refused;
    if (judged && !(FileStamp::Of(file.localPath) == before))
        return NumberedFailure(OutcomeKind::Changing, QStringLiteral("：上传期间原始图文有变化，稍后重传！"));
    return result;
}

void StoreEntryLoop::RestoreEntry(int index, const QString& entry) {
    StoreEntry file{index, run_->restorePath + entry, entry};
    if (run_->mode == StoreMode::Probe) {
        // The test file goes up first, so that there is something to fetch back.
        const QString name = FileNames::NamePart(entry);
        run_->result.entries.append(Upload({index, entry, name}));
        file = {index, run_->restorePath + name, name};
    }
    // The program's own download names are short; the name itself has to fit the folder.
    const QString tooLong = LocalNameTooLong(FileNames::NamePart(file.localPath));
    if (!tooLong.isEmpty()) {
        run_->result.entries.append(
            NumberedFailure(OutcomeKind::Refused, QStringLiteral("：下载失败！详细信息：") + tooLong + u'！'));
        return;
    }
    run_->result.entries.append(Download(file));
}

void StoreEntryLoop::WriteErrorLog(const QString& locationCode, const QString& message) const {
    if (run_) run_->writeErrorLog(locationCode, message);
}

QString StoreEntryLoop::Numbered(const QString& text) const {
    return QStringLiteral("序号") + QString::number(itemNumber_) + text;
}
