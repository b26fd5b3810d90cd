/*
 * Runs a verification inside this process and lets another thread stop it. ReadyStores loads the
 * settings that Run hands to the verification, so it has to come first. One mutex guards those
 * settings, the current run and the stop flag; it is held while a run is set up but not while it
 * works.
 */
#include "ui/fileverify/BackupVerifier.h"

#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "config/SettingsFile.h"
#include "db/DataModule.h"
#include "notice/NoticeCenter.h"
#include "service/StoreConfig.h"
#include "ui/kit/DataModuleSlot.h"
#include "ui/kit/UiServices.h"

// The stores are those config.ini enables now, read afresh: the service's own copy belongs
// to its worker.
QList<StoreKind> InProcessVerifier::ReadyStores() {
    std::lock_guard lock(mutex_);
    LoadServiceSettings(services_.values.programFolder, settings_, services_.log);
    QList<StoreKind> kinds;
    for (const StoreKind kind : StoreConfig::kAllStores)
        if (StoreConfig::Ready(settings_, kind)) kinds.append(kind);
    return kinds;
}

QString InProcessVerifier::CannotStart() const {
    return services_.dataModule.Get() ? QString() : QStringLiteral("尚未连接数据库！");
}

std::optional<qint64> InProcessVerifier::ResumableRows(const VerifyRequest& request) {
    // A scope without account sets or stores has nothing to go on with, so no checkpoint is looked
    // up. A checkpoint at 0 rows still yields 0, which differs from no value.
    if (request.accountSets.isEmpty() || request.stores.isEmpty()) return std::nullopt;
    const std::optional<VerifyCheckpoint> checkpoint = VerifyRun::Resumable(services_.values.programFolder, request);
    if (!checkpoint) return std::nullopt;
    return checkpoint->tally.rows;
}

VerifyOutcome InProcessVerifier::Run(const VerifyRequest& request,
                                     const std::function<void(const VerifyProgress&)>& onProgress) {
    DataModule* module = services_.dataModule.Get();
    if (!module) return {.failure = QStringLiteral("尚未连接数据库！")};
    std::shared_ptr<VerifyRun> run;
    {
        std::lock_guard lock(mutex_);
        const VerifyWorld world{module->Pool(), settings_,       services_.setup, services_.values.programFolder,
                                services_.log,  services_.stores};
        // The member lets RequestStop reach the run, while the local pointer is used outside the
        // lock.
        run_ = run = std::make_shared<VerifyRun>(world, request);
        // A stop pressed before the run existed.
        if (stopAsked_) run->RequestStop();
    }
    // Called without the mutex: held here, it would make RequestStop wait until the verification
    // had ended by itself.
    const VerifyOutcome outcome = run->Run(onProgress);
    {
        std::lock_guard lock(mutex_);
        // Cleared after the run rather than before it, since clearing at the start would lose an
        // early stop.
        stopAsked_ = false;
    }
    // The run has left its record: the notices tell problems at once, whether the service runs or not.
    if (services_.notices) services_.notices->LookForVerification();
    return outcome;
}

void InProcessVerifier::RequestStop() {
    std::lock_guard lock(mutex_);
    stopAsked_ = true;
    if (run_) run_->RequestStop();
}

RequeueResult InProcessVerifier::Requeue(const QList<VerifyAccountSet>& accountSets, const QList<ProblemRow>& rows) {
    DataModule* module = services_.dataModule.Get();
    if (!module) return {0, {QStringLiteral("尚未连接数据库！")}};
    return RequeueRows(module->Pool(), accountSets, rows);
}
