#include "service/TransferService.h"

#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "config/SettingsFile.h"
#include "db/ConnectionPool.h"
#include "db/DataModule.h"
#include "logs/LocationCodes.h"
#include "transfer/Clock.h"
#include "service/StartCheck.h"
#include "service/StoreConfig.h"
#include "service/TransferWorker.h"
#include "transfer/UiSink.h"

TransferService::TransferService(ProcessValues& values, DataModule& data, const SetupSettings& setup, UiSink& sink,
                                 Clock& clock)
    : values_(values),
      data_(data),
      setup_(setup),
      sink_(sink),
      clock_(clock),
      log_(values.programFolder),
      status_(sink, log_, [this] { return CurrentContext(); }),
      notices_(sink, clock, [this] { return values_.ApplicationTitle(); }) {}

TransferService::~TransferService() {
    {
        std::lock_guard lock(threadsMutex_);
        closing_ = true;  // queued sequences do nothing from now on, and no worker is started
    }
    turnChanged_.notify_all();
    state.stopRequest = 1;
    StopCheck(0);
    WaitForBackgroundThreads();
    JoinWorker();
}

void TransferService::SetStoreDriver(StoreKind kind, StoreDriver* driver) {
    drivers_[StoreConfig::Index(kind)].store(driver);
}

StoreDriver* TransferService::Driver(StoreKind kind) const { return drivers_[StoreConfig::Index(kind)].load(); }

std::array<bool, 3> TransferService::DriversBuilt() const {
    std::array<bool, 3> built{};
    for (const StoreKind kind : StoreConfig::kAllStores) built[StoreConfig::Index(kind)] = Driver(kind) != nullptr;
    return built;
}

void TransferService::SetRunning(bool running) { running_ = running; }

void TransferService::UpdateService(bool automaticStart) {
    const bool start = running_;
    serviceStarted_ = start;
    sink_.SetServiceSwitch(ServiceStatusText(), start ? 0 : 1);
    std::lock_guard lock(threadsMutex_);
    ReapFinishedSequences();
    const quint64 ticket = nextTicket_++;
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, start, automaticStart, ticket, done] {
        {
            const ThreadConnectionsRelease release;
            RunSequenceInTurn(start, automaticStart, ticket);
        }
        *done = true;
    });
    sequences_.push_back({std::move(thread), std::move(done)});
}

// Sequences run in the order of their tickets, so a quick off-on-off of the switch leaves
// the service in the state the switch shows.
void TransferService::RunSequenceInTurn(bool start, bool automaticStart, quint64 ticket) {
    bool skip = false;
    {
        std::unique_lock lock(threadsMutex_);
        turnChanged_.wait(lock, [&] { return servingTicket_ == ticket || closing_; });
        skip = closing_;
    }
    RunLogged([&] {
        if (!skip && start) {
            AnnounceMissingAccountSets();
            StartSequence(automaticStart);
        } else if (!skip) {
            StopSequence();
        }
    });
    {
        std::lock_guard lock(threadsMutex_);
        if (servingTicket_ == ticket) ++servingTicket_;
    }
    turnChanged_.notify_all();
}

void TransferService::ReapFinishedSequences() {
    for (auto it = sequences_.begin(); it != sequences_.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = sequences_.erase(it);
        } else {
            ++it;
        }
    }
}

void TransferService::WaitForBackgroundThreads() {
    std::vector<SequenceThread> threads;
    {
        std::lock_guard lock(threadsMutex_);
        threads.swap(sequences_);
    }
    for (SequenceThread& t : threads) t.thread.join();
}

void TransferService::LaunchWorker() {
    JoinWorker();
    std::lock_guard lock(threadsMutex_);
    if (closing_) {
        values_.workerState = 0;
        return;
    }
    // Cleared here rather than in the worker, so a stop asked for right after this start
    // is never overwritten by the worker starting up.
    state.stopRequest = 0;
    worker_ = std::thread([this] {
        const ThreadConnectionsRelease release;
        TransferWorker(*this).Run();
    });
}

void TransferService::JoinWorker() {
    std::thread old;
    {
        std::lock_guard lock(threadsMutex_);
        old.swap(worker_);
    }
    if (old.joinable()) old.join();
}

bool TransferService::StopCheck(int source) {
    const bool abort = state.StopAsked();
    // Set before the drivers are asked to disconnect: a driver whose request is cut must
    // already find the stop, or it reports the cut as a transfer failure. Each driver drops
    // its connections on its own thread.
    state.abortFlag = abort;
    if (source == 0) {
        // Every driver: a request waiting on a silent peer ends now, not at its time-out.
        for (const StoreKind kind : StoreConfig::kAllStores)
            if (StoreDriver* driver = Driver(kind)) driver->RequestDisconnect();
    }
    return abort;
}

StoreRun TransferService::NewStoreRun(int mode) {
    StoreRun run(settings, setup_, sink_, clock_);
    run.mode = mode;
    run.backup = settings.IsBackup();
    run.fileList = state.fileList;
    run.bakPath = settings.Bak_path;
    run.restorePath = settings.Restore_path;
    run.rowId = state.currentRowId;
    run.rowRemoteId = state.rowRemoteId;
    run.programFolder = values_.programFolder;
    run.customerName = values_.customerName;
    run.stopAsked = [this] { return state.StopAsked(); };
    run.writeErrorLog = [this](const QString& code, const QString& message) { WriteErrorLog(code, message); };
    return run;
}

StoreResult TransferService::RunStoreDriver(StoreDriver& driver, int mode) {
    StoreRun run = NewStoreRun(mode);
    driver.Run(run);
    if (run.result.newRemoteId) state.newRemoteId = *run.result.newRemoteId;
    return std::move(run.result);
}

void TransferService::LoadSettings() { LoadServiceSettings(values_.programFolder, settings, log_); }

ConnectionManager& TransferService::Pool() { return data_.Pool(); }

bool TransferService::ReadAccountSetsAgain() { return data_.ReadAccountSetsAgain(); }

void TransferService::WriteErrorLog(const QString& locationCode, const QString& message) const {
    log_.WriteErrorLog(0, values_.currentAccountSetId, -1, locationCode, message);
}

void TransferService::RunLogged(const std::function<void()>& work) const {
    try {
        work();
    } catch (const std::exception& e) {
        WriteErrorLog(LocationCode::kServiceWorker, ErrorText(e));
    } catch (...) {
        WriteErrorLog(LocationCode::kServiceWorker, QString());
    }
}

QString TransferService::ServiceStatusText() const {
    return serviceStarted_ ? QStringLiteral("已启动服务") : QStringLiteral("已停止服务");
}

void TransferService::ShowStatusPanels() { status_.ShowStatusPanels(ServiceStatusText()); }

void TransferService::SetCurrentAccountSet(qint32 id, const QString& name) {
    values_.currentAccountSetId = id;
    SetCurrentAccountSetName(name);
}

void TransferService::SetCurrentAccountSetName(const QString& name) {
    std::lock_guard lock(state.rowMutex);
    state.currentAccountSetName = name;
}

void TransferService::SetCurrentRow(const QString& fileName, const QString& customName, qint32 rowId) {
    {
        std::lock_guard lock(state.rowMutex);
        state.currentFileName = fileName;
        state.currentCustomName = customName;
    }
    state.currentRowId = rowId;
}

void TransferService::ClearCurrentNames() {
    std::lock_guard lock(state.rowMutex);
    state.currentFileName.clear();
    state.currentCustomName.clear();
    state.currentAccountSetName.clear();
}

void TransferService::RecordRowOutcome(Outcome outcome) {
    OutcomeTarget target;
    target.accountSetId = values_.currentAccountSetId;
    target.definitionName = values_.connectionDefPrefix + QString::number(target.accountSetId);
    target.picfileid = state.currentRowId;
    target.backup = settings.IsBackup();
    target.newRemoteId = state.newRemoteId;
    if (!RecordOutcome(data_.Pool(), log_, outcome, target)) return;
    // The row is recorded whatever becomes of its notice.
    RunLogged([&] { notices_.RowGivenUp(target.backup); });
}

EntryContext TransferService::CurrentContext() const {
    EntryContext context;
    context.M_flag0 = settings.M_flag0;
    context.accountSetId = values_.currentAccountSetId;
    std::lock_guard lock(state.rowMutex);
    context.accountSetName = state.currentAccountSetName;
    context.customName = state.currentCustomName;
    context.fileName = state.currentFileName;
    return context;
}
