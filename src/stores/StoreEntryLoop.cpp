#include "stores/StoreEntryLoop.h"

#include <QFileInfo>

#include "base/AppError.h"
#include "transfer/Clock.h"
#include "transfer/FileNames.h"
#include "transfer/StatusTexts.h"
#include "transfer/UiSink.h"

void StoreEntryLoop::Run(StoreRun& run) {
    run_ = &run;
    run.messages.clear();
    run.missing = 0;
    run.mainMissing = false;
    run.elapsedText.clear();
    run.stopped = false;
    BeginRun();
    if (run.StopAsked()) {
        // A stop asked for before this store began: it neither connects nor counts.
        run.messages = Numbered(QStringLiteral("：终止传输！"));
        run.stopped = true;
    } else {
        run.messages = Authorize();
        if (run.messages.isEmpty()) RunEntries();
        run.stopped = !run.messages.isEmpty() && run.StopAsked();
    }
    run_ = nullptr;
}

void StoreEntryLoop::RunEntries() {
    StoreRun& run = *run_;
    reporter_.emplace(run.sink, run.clock);
    try {
        Open();
        if (run.mode == StoreMode::kVerification) UseTestFile();
        const QStringList files = run.fileList;
        run.sink.ProgressPanel(ProgressOp::kBegin, int(files.size()));
        const qint64 startMs = run.clock.MonotonicMs();
        if (!run.backup && run.mode == StoreMode::kTransfer) BeforeRestore();
        for (int i = 0; i < files.size(); ++i) run.messages += Entry(i, files.at(i));
        run.elapsedText = StatusTexts::ElapsedText(run.clock.MonotonicMs() - startMs);
    } catch (const std::exception& e) {
        run.messages = RunFailureText(ErrorText(e));
    }
    Close();
    run.sink.ProgressPanel(ProgressOp::kEnd, 0);
    reporter_.reset();
}

void StoreEntryLoop::UseTestFile() {
    const QString path = WriteTestFile();
    run_->fileList.clear();
    if (QFileInfo::exists(path)) run_->fileList.append(path);
}

QString StoreEntryLoop::Entry(int index, const QString& entry) {
    if (run_->StopAsked()) RaiseStop();
    run_->sink.ProgressPanel(ProgressOp::kStep, 0);
    itemNumber_ = index + 1;
    BeginEntry();
    return run_->backup ? BackupEntry(index, entry) : RestoreEntry(index, entry);
}

QString StoreEntryLoop::BackupEntry(int index, const QString& entry) {
    const bool transfer = run_->mode == StoreMode::kTransfer;
    const StoreEntry file{index, transfer ? run_->bakPath + entry : entry,
                          transfer ? entry : FileNames::NamePart(entry)};
    if (!QFileInfo(file.localPath).isFile()) return Numbered(QStringLiteral("：上传图文失败！原始图文不存在！"));
    return Upload(file).message;
}

QString StoreEntryLoop::RestoreEntry(int index, const QString& entry) {
    QString result;
    StoreEntry file{index, run_->restorePath + entry, entry};
    if (run_->mode == StoreMode::kVerification) {
        // The test file goes up first, so that there is something to fetch back.
        const QString name = FileNames::NamePart(entry);
        result += Upload({index, entry, name}).message;
        file = {index, run_->restorePath + name, name};
    }
    const EntryOutcome outcome = Download(file);
    if (outcome.kind == EntryOutcome::Kind::NotOnStore) {
        ++run_->missing;
        if (index == 0) run_->mainMissing = true;
    }
    return result + outcome.message;
}

void StoreEntryLoop::WriteErrorLog(const QString& locationCode, const QString& message) const {
    if (run_) run_->writeErrorLog(locationCode, message);
}

QString StoreEntryLoop::Numbered(const QString& text) const {
    return QStringLiteral("序号") + QString::number(itemNumber_) + text;
}
