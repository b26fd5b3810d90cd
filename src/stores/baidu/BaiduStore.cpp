#include "stores/baidu/BaiduStore.h"

#include <QFile>
#include <QFileInfo>

#include "base/AppError.h"
#include "logs/LocationCodes.h"
#include "stores/KeptCopyName.h"
#include "stores/ProbeFile.h"
#include "stores/ProcessPartFolder.h"
#include "stores/SameBytes.h"
#include "stores/SharedToken.h"
#include "stores/baidu/BaiduSession.h"
#include "stores/baidu/BaiduTexts.h"
#include "stores/baidu/BaiduUploader.h"
#include "transfer/Clock.h"

BaiduStore::BaiduStore(const SetupSettings& setup, SharedToken* token, int lane)
    : token_(token),
      lane_(lane),
      session_(std::make_unique<BaiduSession>(setup)),
      uploader_(std::make_unique<BaiduUploader>(*session_)),
      restore_(std::make_unique<BaiduRestore>(*session_)) {}

BaiduStore::~BaiduStore() = default;

void BaiduStore::RequestDisconnect() { session_->RequestAbort(); }

qint64 BaiduStore::BusyAnswersOfRun() const { return session_->BusyAnswers() - busyAtRunStart_; }

void BaiduStore::BeginRun() {
    itemNumber_ = 1;
    StoreRun& run = CurrentRun();
    run.result.newRemoteId = QString();
    links_.clear();
    busyAtRunStart_ = session_->BusyAnswers();
    BaiduEnv env{run.settings, run.programFolder, {}, {}, {}, {}};
    env.writeKeys = BaiduConfigWriter(run.programFolder, run.settings);
    env.errorRecord = [&run](const QString& code, const QString& message) { run.writeErrorLog(code, message); };
    env.stopRequested = [&run] { return run.StopAsked(); };
    env.now = [&run] { return run.clock.WallTime(); };
    env.budget = run.budget;
    session_->StartRun(std::move(env));
}

EntryResult BaiduStore::Authorize() {
    QString message;
    const auto check = [&] { message = session_->CheckToken(); };
    if (token_)
        token_->Alone(CurrentRun().settings, check);
    else
        check();
    // Every message of the token check is about the code or the token.
    if (!message.isEmpty()) return EntryResult::Failure(OutcomeKind::Authorization, message);
    return EntryResult::Done();
}

QString BaiduStore::WriteTestFile() {
    const StoreRun& run = CurrentRun();
    return ProbeFile::Write(StoreKind::Baidu, run.programFolder, run.backup, run.customerName);
}

void BaiduStore::BeforeRestore() { links_ = restore_->FetchLinks(CurrentRun().rowRemoteId); }

void BaiduStore::BeginEntry() { Reporter().StartFile(0); }

QString BaiduStore::PartFolder() const {
    const QString name = QStringLiteral("B_N_BlockList") + CurrentRun().partFolderSuffix;
    return ProcessPartFolder(CurrentRun().programFolder, lane_ == 0 ? name : name + QString::number(lane_));
}

QString BaiduStore::RemotePath(const QString& remoteName) const {
    return BaiduTexts::RemoteFolder(CurrentRun().settings.baidu.B_N_folder) + remoteName;
}

EntryResult BaiduStore::Upload(const StoreEntry& entry) {
    // The netdisk takes no empty file (its precreate answers errno 2): an empty variant has
    // nothing to keep there, and is not made a failure of the row.
    if (!StoreKeeps(QFileInfo(entry.localPath).size())) return EntryResult::Done();
    const QString remotePath = RemotePath(entry.remoteName);
    const QString partFolder = PartFolder();
    return WithTokenRenewal([&] {
        const BaiduUploader::Outcome outcome = UploadKeepingOlder(entry, remotePath, partFolder);
        CurrentRun().result.AppendRemoteId(outcome.fsId);
        return outcome.result;
    });
}

BaiduUploader::Outcome BaiduStore::UploadKeepingOlder(const StoreEntry& entry, const QString& remotePath,
                                                      const QString& partFolder) {
    using Existing = BaiduUploader::Existing;
    // A probe's test file is the program's own: the one of an earlier check goes.
    if (CurrentRun().mode == StoreMode::Probe)
        return uploader_->Upload(entry.localPath, remotePath, partFolder, Reporter(), Existing::Replace);
    const BaiduUploader::Outcome first =
        uploader_->Upload(entry.localPath, remotePath, partFolder, Reporter(), Existing::Refuse);
    if (!first.existed) return first;
    return ReplaceKeepingOlder(entry, remotePath, partFolder);
}

// The copy on the netdisk may be the only good one (a local file cut short or overwritten
// since it was sent): unless it is the same file, it goes up again under its kept name
// before the local file replaces it. A failure on the way replaces nothing.
BaiduUploader::Outcome BaiduStore::ReplaceKeepingOlder(const StoreEntry& entry, const QString& remotePath,
                                                       const QString& partFolder) {
    using Existing = BaiduUploader::Existing;
    const auto failure = [](OutcomeKind kind, const QString& text) {
        return BaiduUploader::Outcome{EntryResult::Failure(kind, QStringLiteral("：上传失败！") + text), {}};
    };
    const QString older = partFolder + QStringLiteral("/kept_copy");
    const BaiduFetch fetch{entry.index, entry.remoteName, remotePath, older};
    const EntryResult fetched = restore_->Download({}, -1, fetch, Reporter());
    if (fetched.kind == OutcomeKind::NotOnStore)  // gone since the refusal
        return uploader_->Upload(entry.localPath, remotePath, partFolder, Reporter(), Existing::Refuse);
    if (fetched.Failed())
        return failure(fetched.kind,
                       QStringLiteral("网盘上已有同名图文，取回它以便保留时失败，未替换！详细信息") + fetched.text);
    bool same = false;
    try {
        same = SameBytes(older, entry.localPath);
    } catch (const std::exception& e) {
        QFile::remove(older);
        return failure(OutcomeKind::Refused, QStringLiteral("详细信息：") + ErrorText(e));
    }
    if (!same) {
        const QString keptName = KeptCopyName::For(entry.remoteName, CurrentRun().clock.WallTime());
        const BaiduUploader::Outcome kept =
            uploader_->Upload(older, RemotePath(keptName), partFolder, Reporter(), Existing::Refuse);
        QFile::remove(older);
        if (kept.result.Failed())
            return failure(kept.result.kind,
                           QStringLiteral("将网盘上原有的副本保留为“%1”时失败，未替换！详细信息").arg(keptName) +
                               kept.result.text);
    }
    QFile::remove(older);
    return uploader_->Upload(entry.localPath, remotePath, partFolder, Reporter(), Existing::Replace);
}

EntryResult BaiduStore::Download(const StoreEntry& entry) {
    if (CurrentRun().mode == StoreMode::Probe) return ProbeDownload(entry);
    const StoreRun& run = CurrentRun();
    const BaiduFetch fetch{entry.index, entry.remoteName, RemotePath(entry.remoteName), entry.localPath};
    return WithTokenRenewal([&] {
        // Links fetched with a refused token are fetched again with the renewed one.
        if (session_->TokenRenewed() && links_.isEmpty()) links_ = restore_->FetchLinks(run.rowRemoteId);
        return restore_->DownloadEntry(links_, run.rowRemoteId.isEmpty(), fetch, Reporter());
    });
}

// The test file that just went up is fetched back by its new id.
EntryResult BaiduStore::ProbeDownload(const StoreEntry& entry) {
    StoreRun& run = CurrentRun();
    run.rowRemoteId = run.result.newRemoteId.value_or(QString());
    if (!run.rowRemoteId.isEmpty()) links_.append(restore_->FetchLinks(run.rowRemoteId));
    const BaiduFetch fetch{entry.index, entry.remoteName, RemotePath(entry.remoteName), entry.localPath, true};
    const EntryResult fetched =
        NumberedEntry(restore_->DownloadEntry(links_, run.rowRemoteId.isEmpty(), fetch, Reporter()));
    // The test file that just went up has to come back: its absence fails the check.
    if (fetched.kind == OutcomeKind::NotOnStore)
        return EntryResult::Failure(OutcomeKind::Refused, QStringLiteral("文件不存在！"));
    return fetched;
}

EntryResult BaiduStore::NumberedEntry(EntryResult result) const {
    if (result.Failed()) result.text = Numbered(result.text);
    return result;
}

// The new tokens are written to config.ini by GetToken before the retry, since the
// refresh token it used is good for one renewal only. A token still refused after that is
// an authorization failure, not a judgement on the file.
template <typename Attempt>
EntryResult BaiduStore::WithTokenRenewal(Attempt attempt) {
    session_->ClearTokenRefusal();
    EntryResult outcome = NumberedEntry(attempt());
    if (!session_->TokenRefused() || !outcome.Failed() || StopAsked()) return outcome;
    if (!session_->TokenRenewed()) {
        session_->NoteTokenRenewed();
        const QString renewal = RenewToken();
        if (!renewal.isEmpty()) return EntryResult::Failure(OutcomeKind::Authorization, outcome.text + renewal);
        session_->ClearTokenRefusal();
        outcome = NumberedEntry(attempt());
    }
    if (session_->TokenRefused() && outcome.kind == OutcomeKind::Refused) outcome.kind = OutcomeKind::Authorization;
    return outcome;
}

// The refresh token works once: of lanes that found the token refused, one renews it.
QString BaiduStore::RenewToken() {
    QString renewal;
    const auto renew = [&] { renewal = session_->GetToken(1); };
    if (token_)
        token_->RenewOrTake(CurrentRun().settings, renew);
    else
        renew();
    return renewal;
}

QString BaiduStore::RunFailureText(const std::exception& e) {
    if (StopAsked() && dynamic_cast<const StopSignal*>(&e)) return Numbered(QStringLiteral("：终止传输！"));
    const QString message = ErrorText(e);
    if (StoreRecordsFailure(e)) WriteErrorLog(LocationCode::kBaiduStore, message);
    if (CurrentRun().backup) return Numbered(QStringLiteral("：上传图文失败！详细信息：") + message);
    return Numbered(QStringLiteral("：下载图文失败！详细信息：") + message);
}

void BaiduStore::RaiseStop() { throw StopSignal(); }
