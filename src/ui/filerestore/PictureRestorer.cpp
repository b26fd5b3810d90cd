#include "ui/filerestore/PictureRestorer.h"

#include <QDir>

#include "base/ProcessValues.h"
#include "config/SettingsFile.h"
#include "db/DataModule.h"
#include "restore/RestoreSummary.h"
#include "restore/StoreHoldings.h"
#include "service/StoreConfig.h"
#include "transfer/StoreMakers.h"
#include "ui/kit/DataModuleSlot.h"
#include "ui/kit/UiServices.h"

// The stores and folders are those config.ini holds now, read afresh: the service's own copy
// belongs to its worker.
RestorePlaces InProcessRestorer::Places() {
    RestorePlaces places;
    const ServiceSettings settings = Settings();
    places.stores = Ready(settings);
    for (const QString& folder : {settings.Bak_path, settings.Restore_path})
        if (!folder.trimmed().isEmpty()) places.folders.append(QDir::toNativeSeparators(folder));
    return places;
}

ServiceSettings InProcessRestorer::Settings() {
    std::lock_guard lock(mutex_);
    LoadServiceSettings(services_.values.programFolder, settings_, services_.log);
    return settings_;
}

QList<StoreKind> InProcessRestorer::Ready(const ServiceSettings& settings) const {
    QList<StoreKind> kinds;
    for (const StoreKind kind : StoreConfig::kAllStores)
        if (StoreConfig::Ready(settings, kind)) kinds.append(kind);
    return kinds;
}

QString InProcessRestorer::CannotSearch() const {
    return services_.dataModule.Get() ? QString() : QStringLiteral("尚未连接数据库！");
}

RestoreSearchResult InProcessRestorer::Search(const RestoreQuery& query) {
    DataModule* module = services_.dataModule.Get();
    if (!module) return {{}, {QStringLiteral("尚未连接数据库！")}};
    ServiceSettings settings;
    {
        std::lock_guard lock(mutex_);
        settings = settings_;
    }
    return SearchBackedUpRows(module->Pool(), settings.Bak_path, query);
}

void InProcessRestorer::SetStop(std::function<void()> stop) {
    std::lock_guard lock(mutex_);
    stop_ = std::move(stop);
    // A stop pressed before the work existed.
    if (stop_ && stopAsked_) stop_();
    if (!stop_) stopAsked_ = false;
}

bool InProcessRestorer::AskHoldings(QList<FoundRow>& rows) {
    ServiceSettings settings;
    {
        std::lock_guard lock(mutex_);
        settings = settings_;
    }
    CheckerContext context{settings, services_.setup, services_.values.programFolder};
    const auto holdings = std::make_shared<StoreHoldings>(services_.stores.checker, context);
    SetStop([holdings] { holdings->RequestStop(); });
    QList<FoundRow> asked = rows;
    bool finished = true;
    try {
        holdings->Ask(Ready(settings), asked);
        rows = asked;
    } catch (const VerifyStopped&) {
        finished = false;
    }
    SetStop({});
    return finished;
}

RestoreEnd InProcessRestorer::Restore(const QList<FoundRow>& rows, const QList<int>& indexes,
                                      std::optional<StoreKind> from, const QString& targetFolder,
                                      const std::function<void(const RestoreProgress&)>& onProgress) {
    RestoreRequest request;
    for (const int index : indexes)
        if (index >= 0 && index < rows.size()) request.rows.append(rows[index]);
    ServiceSettings settings;
    {
        std::lock_guard lock(mutex_);
        settings = settings_;
    }
    request.stores = Ready(settings);
    request.from = from;
    request.targetFolder = targetFolder;
    RestoreWorld world{settings, services_.setup, services_.values.programFolder, services_.log, services_.stores};
    world.budget = services_.bandwidth;
    const auto run = std::make_shared<RestoreRun>(std::move(world), request);
    SetStop([run] { run->RequestStop(); });
    const RestoreOutcome outcome = run->Run(onProgress);
    SetStop({});
    return {RestoreSummary::Text(outcome), outcome.AllRestored(), outcome.reportPath};
}

void InProcessRestorer::RequestStop() {
    std::lock_guard lock(mutex_);
    stopAsked_ = true;
    if (stop_) stop_();
}
