#include "stores/dingtalk/DingtalkStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/AppError.h"
#include "logs/LocationCodes.h"
#include "stores/KeptCopyName.h"
#include "stores/ProbeFile.h"
#include "stores/ProcessPartFolder.h"
#include "stores/SameBytes.h"
#include "stores/SharedToken.h"
#include "stores/dingtalk/DingtalkPreparation.h"
#include "stores/dingtalk/DingtalkRestore.h"
#include "stores/dingtalk/DingtalkSession.h"
#include "stores/dingtalk/DingtalkUploader.h"
#include "transfer/Clock.h"
#include "transfer/FileNames.h"

// The progress of the transfer that carries a file, shown in the run's panel.
class DingtalkPanelProgress final : public DingtalkProgress {
public:
    // The reporter is asked for at each report rather than once, since this object lives as long
    // as the store. Without a reporter the report is dropped.
    explicit DingtalkPanelProgress(std::function<ProgressReporter*()> reporter) : reporter_(std::move(reporter)) {}
    void FileSize(qint64 bytes) override {
        if (ProgressReporter* r = reporter_()) r->RestartBytes(bytes);
    }
    void StartPart(int index, int count) override {
        if (ProgressReporter* r = reporter_()) r->StartPart(index, count);
    }
    void PartBytes(qint64 bytes) override {
        if (ProgressReporter* r = reporter_()) {
            r->ShowDetail(true);
            r->Progress(bytes);
        }
    }
    void FinishPart(qint64 bytes) override {
        if (ProgressReporter* r = reporter_()) r->FinishPart(bytes);
    }

private:
    std::function<ProgressReporter*()> reporter_;
};

DingtalkStore::DingtalkStore(const SetupSettings& setup, SharedToken* token, int lane)
    : setup_(setup),
      token_(token),
      lane_(lane),
      progress_(std::make_unique<DingtalkPanelProgress>([this] { return HasReporter() ? &Reporter() : nullptr; })) {}

DingtalkStore::~DingtalkStore() = default;

void DingtalkStore::RequestDisconnect() {
    // The lock keeps BeginRun from destroying the session while its clients are being aborted.
    // Before the first run there is no session and nothing happens.
    const std::lock_guard lock(sessionMutex_);
    if (session_) session_->RequestAbort();
}

qint64 DingtalkStore::BusyAnswersOfRun() const {
    if (!session_) return 0;
    return session_->TClient().BusyAnswers() + session_->OssClient().BusyAnswers() +
           session_->CommitClient().BusyAnswers();
}

// The session holds the run's settings, so every run has its own.
void DingtalkStore::BeginRun() {
    itemNumber_ = 1;
    StoreRun& run = CurrentRun();
    DingtalkEnv env{run.settings, setup_, run.programFolder, {}, {}, {}, {}, progress_.get()};
    env.writeKey = DingtalkConfigWriter(run.programFolder, run.settings);
    env.errorRecord = [&run](const QString& code, const QString& message) { run.writeErrorLog(code, message); };
    env.stopRequested = [&run] { return run.StopAsked(); };
    env.now = [&run] { return run.clock.WallTime(); };
    env.steadyMs = [&run] { return run.clock.MonotonicMs(); };
    env.budget = run.budget;
    auto session = std::make_unique<DingtalkSession>(std::move(env));
    restore_.reset();
    uploader_.reset();
    preparation_ = std::make_unique<DingtalkPreparation>(*session, run.backup || run.mode != StoreMode::Transfer);
    uploader_ = std::make_unique<DingtalkUploader>(*session);
    restore_ = std::make_unique<DingtalkRestore>(*session, folderIndex_);
    const std::lock_guard lock(sessionMutex_);
    session_ = std::move(session);
}

EntryResult DingtalkStore::Authorize() {
    DingtalkOutcome outcome;
    const auto prepare = [&] { outcome = preparation_->DingtalkPrepare(); };
    if (token_)
        token_->Alone(CurrentRun().settings, prepare);
    else
        prepare();
    if (outcome.kind == OutcomeKind::Stopped)
        return NumberedFailure(OutcomeKind::Stopped, QStringLiteral("：终止传输！"));
    if (outcome.IsSuccess()) return EntryResult::Done();
    return EntryResult::Failure(outcome.kind, outcome.detail);
}

QString DingtalkStore::WriteTestFile() {
    const StoreRun& run = CurrentRun();
    return ProbeFile::Write(StoreKind::Dingtalk, run.programFolder, run.backup, run.customerName);
}

void DingtalkStore::BeforeRestore() {
    // The outcome is dropped, so a listing that returns a failure does not by itself end the run
    // here.
    WithTokenRenewal([this] { return restore_->ListFolder(CurrentRun().fileList); });
}

// The size is not known yet: the entry starts at zero bytes, and FileSize restarts the count once
// the transfer knows it.
void DingtalkStore::BeginEntry() { Reporter().StartFile(0); }

EntryResult DingtalkStore::Upload(const StoreEntry& entry) {
    return Entry(WithTokenRenewal([&] { return UploadKeepingOlder(entry); }),
                 QStringLiteral("：终止传输！详细信息：") + kStopMarker);
}

DingtalkOutcome DingtalkStore::UploadKeepingOlder(const StoreEntry& entry) {
    using Existing = DingtalkUploader::Existing;
    if (!StoreKeeps(QFileInfo(entry.localPath).size())) return DingtalkOutcome::Ok();
    // A probe's test file is the program's own: the one of an earlier check goes.
    if (CurrentRun().mode == StoreMode::Probe) return uploader_->DingtalkUploadFile(entry.localPath);
    const DingtalkOutcome first = uploader_->DingtalkUploadFile(entry.localPath, entry.remoteName, Existing::Refuse);
    if (!first.existed) return first;
    return ReplaceKeepingOlder(entry);
}

// The copy in the folder may be the only good one (a local file cut short or overwritten
// since it was sent): unless it is the same file, it goes up again under its kept name
// before the local file replaces it. A failure on the way replaces nothing.
DingtalkOutcome DingtalkStore::ReplaceKeepingOlder(const StoreEntry& entry) {
    using Existing = DingtalkUploader::Existing;
    const QString name = QStringLiteral("D_BlockList") + CurrentRun().partFolderSuffix;
    const QString folder =
        ProcessPartFolder(CurrentRun().programFolder, lane_ == 0 ? name : name + QString::number(lane_));
    QDir().mkpath(folder);
    const QString older = folder + QStringLiteral("/kept_copy");
    const DingtalkOutcome fetched = FetchOlder(entry.remoteName, older);
    if (fetched.kind == OutcomeKind::NotOnStore)  // gone since the refusal
        return uploader_->DingtalkUploadFile(entry.localPath, entry.remoteName, Existing::Refuse);
    if (!fetched.IsSuccess())
        return DingtalkOutcome::Failed(
            fetched.kind,
            QStringLiteral("：上传失败！钉盘上已有同名图文，取回它以便保留时失败，未替换！详细信息") + fetched.detail);
    bool same = false;
    try {
        same = SameBytes(older, entry.localPath);
    } catch (const std::exception& e) {
        QFile::remove(older);
        return DingtalkOutcome::Refused(QStringLiteral("：上传失败！详细信息：") + ErrorText(e));
    }
    if (same) {
        QFile::remove(older);
        return DingtalkOutcome::Ok();
    }
    const QString keptName = KeptCopyName::For(entry.remoteName, CurrentRun().clock.WallTime());
    const DingtalkOutcome kept = uploader_->DingtalkUploadFile(older, keptName, Existing::Refuse);
    QFile::remove(older);
    if (!kept.IsSuccess())
        return DingtalkOutcome::Failed(
            kept.kind,
            QStringLiteral("：上传失败！将钉盘上原有的副本保留为“%1”时失败，未替换！详细信息").arg(keptName) +
                kept.detail);
    return uploader_->DingtalkUploadFile(entry.localPath, entry.remoteName, Existing::Replace);
}

// The listing kept from earlier rows may not know the file yet, or know it by an entry
// replaced since: read anew once before the copy is taken for gone.
DingtalkOutcome DingtalkStore::FetchOlder(const QString& name, const QString& targetPath) {
    const DingtalkOutcome first = restore_->DownloadEntry(name, targetPath);
    if (first.IsSuccess() || first.kind == OutcomeKind::Stopped) return first;
    folderIndex_.Clear();
    restore_ = std::make_unique<DingtalkRestore>(*session_, folderIndex_);
    return restore_->DownloadEntry(name, targetPath);
}

EntryResult DingtalkStore::Download(const StoreEntry& entry) {
    // A probe lists the folder anew for the test file that just went up.
    if (CurrentRun().mode == StoreMode::Probe) folderIndex_.Clear();
    const bool replaceLocal = CurrentRun().mode == StoreMode::Probe;
    const EntryResult result = Entry(
        WithTokenRenewal([&] { return restore_->DownloadEntry(entry.remoteName, entry.localPath, replaceLocal); }),
        QStringLiteral("：终止传输！"));
    // The picture is not here: only a folder that holds other files says it is missing.
    if (result.kind == OutcomeKind::NotOnStore && entry.index == 0 && CurrentRun().mode == StoreMode::Transfer &&
        folderIndex_.complete && folderIndex_.files.isEmpty())
        return NumberedFailure(
            OutcomeKind::FolderAway,
            QStringLiteral("：钉盘文件夹“%1”中没有任何文件！").arg(CurrentRun().settings.dingtalk.D_folder));
    return result;
}

// A token the service refused before its time is renewed once per run and the step tried
// again; a renewal that fails says so. Either way a failure met with the token refused is
// the token's, not the file's: an authorization failure.
template <typename Step>
DingtalkOutcome DingtalkStore::WithTokenRenewal(Step step) {
    session_->ClearTokenRefusal();
    DingtalkOutcome outcome = step();
    if (!outcome.IsFailure() || outcome.kind == OutcomeKind::Stopped) return outcome;
    DingtalkOutcome renewal;
    if (RenewRefusedToken(&renewal)) {
        outcome = step();
    } else if (!renewal.IsSuccess()) {
        return DingtalkOutcome::Failed(renewal.kind, outcome.detail + renewal.detail);
    }
    if (outcome.kind == OutcomeKind::Refused && session_->TokenRefused()) outcome.kind = OutcomeKind::Authorization;
    return outcome;
}

// Of lanes that found the token refused, one asks for a new one; the others take it.
bool DingtalkStore::RenewRefusedToken(DingtalkOutcome* renewal) {
    if (!token_ || !session_->TokenRefused() || session_->TokenRenewed())
        return preparation_->RenewRefusedToken(renewal);
    bool renewed = false;
    if (token_->RenewOrTake(CurrentRun().settings, [&] { renewed = preparation_->RenewRefusedToken(renewal); }))
        return renewed;
    session_->NoteTokenRenewed();
    session_->ClearTokenRefusal();
    return true;
}

EntryResult DingtalkStore::Entry(const DingtalkOutcome& outcome, const QString& stopText) const {
    switch (outcome.kind) {
        case OutcomeKind::Done:
            return EntryResult::Done(outcome.note);
        case OutcomeKind::NotOnStore:
            return EntryResult::NotOnStore();
        case OutcomeKind::Stopped:
            return NumberedFailure(OutcomeKind::Stopped, stopText);
        default:
            return NumberedFailure(outcome.kind, outcome.detail);
    }
}

void DingtalkStore::RaiseStop() { throw StopSignal(); }

QString DingtalkStore::RunFailureText(const std::exception& e) {
    if (StopAsked() && dynamic_cast<const StopSignal*>(&e)) return Numbered(QStringLiteral("：终止传输！"));
    const QString message = ErrorText(e);
    const QString text = session_ ? session_->Redact(message) : message;
    if (StoreRecordsFailure(e)) WriteErrorLog(LocationCode::kTokenAge, text);
    if (CurrentRun().backup) return Numbered(QStringLiteral("：上传图文失败！详细信息：") + text);
    return Numbered(QStringLiteral("：下载图文失败！详细信息：") + text);
}
