#include "service/TransferService.h"

#include "base/ProcessValues.h"
#include "config/SettingsFile.h"
#include "db/ConnectionPool.h"
#include "logs/LocationCodes.h"
#include "service/TransferWorker.h"
#include "service/WorkerContext.h"
#include "transfer/Clock.h"
#include "transfer/UiSink.h"

TransferService::TransferService(ProcessValues& values, DataModule& data, const SetupSettings& setup, UiSink& sink,
                                 Clock& clock)
    : values_(values),
      data_(data),
      setup_(setup),
      sink_(sink),
      clock_(clock),
      log_(values.programFolder),
      queue_(data, values),
      rows_(data, values, log_),
      status_(sink, log_, [this] { return CurrentContext(); }),
      notices_(sink, clock, [this] { return values_.ApplicationTitle(); }),
      bandwidth_([&clock] { return clock.WallTime(); }),
      settings_(std::make_shared<ServiceSettings>()) {}

TransferService::~TransferService() {
    {
        std::lock_guard lock(threadsMutex_);
        closing_ = true;  // queued sequences do nothing from now on, and no worker is started
    }
    turnChanged_.notify_all();
    workerState_.AskStop();
    StopCheck(0);
    // Sequences are joined before the worker because one under way may still be handling worker_;
    // with closing_ set it can no longer leave a new worker behind.
    WaitForBackgroundThreads();
    JoinWorker();
}

void TransferService::SetStoreDriver(StoreKind kind, StoreDriver* driver, int lane) {
    if (lane == 0)
        drivers_.Set(kind, driver);
    else
        drivers_.SetLane(kind, lane, driver);
}

// Only notes the wanted state; nothing starts or stops until UpdateService reads it.
void TransferService::SetRunning(bool running) { running_ = running; }

void TransferService::UpdateService(bool automaticStart) {
    // Read once and captured by value, so the sequence acts on the switch as it was at this call,
    // even if it changes while the thread waits its turn.
    const bool start = running_;
    serviceStarted_ = start;
    sink_.SetServiceSwitch(ServiceStatusText(), start ? 0 : 1);
    // Held until the thread is stored in sequences_. The new thread needs the same mutex before it
    // can check its ticket, so it cannot run its sequence before it is registered.
    std::lock_guard lock(threadsMutex_);
    ReapFinishedSequences();
    const quint64 ticket = nextTicket_++;
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, start, automaticStart, ticket, done] {
        {
            // The inner block releases the thread's connections before done is set, so the join in
            // ReapFinishedSequences, made while holding threadsMutex_, has almost nothing left to
            // wait for.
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
        // When ticket 4 ends, the counter moves to 5 and that thread wakes. A thread let through
        // by closing_ before its turn does not match and leaves the counter alone.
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
        // Swapped out so the joins happen without the mutex: each sequence locks it again at its
        // end, and joining under it would deadlock.
        threads.swap(sequences_);
    }
    for (SequenceThread& t : threads) t.thread.join();
}

void TransferService::SetBandwidthBudget(BandwidthBudget* budget) {
    budget_ = budget;
    bandwidth_.Attach(budget);
}

void TransferService::LaunchWorker(std::shared_ptr<ServiceSettings> settings) {
    JoinWorker();
    std::lock_guard lock(threadsMutex_);
    if (closing_) {
        workerState_.Set(WorkerState::Idle);
        return;
    }
    // Set here rather than in the worker, so a stop asked for right after this start is
    // never overwritten by the worker starting up.
    workerState_.Set(WorkerState::Ready);
    WorkerContext context{.settings = std::move(settings),
                          .setup = setup_,
                          .queue = queue_,
                          .rows = rows_,
                          .drivers = drivers_,
                          .status = status_,
                          .notices = notices_,
                          .observer = observer_,
                          .sink = sink_,
                          .clock = clock_,
                          .log = log_,
                          .state = workerState_,
                          .shown = shown_,
                          .serviceStarted = serviceStarted_,
                          .programFolder = values_.programFolder,
                          .customerName = values_.customerName,
                          .bandwidth = &bandwidth_,
                          .budget = budget_};
    worker_ = std::thread([context = std::move(context)]() mutable {
        const ThreadConnectionsRelease release;
        TransferWorker(std::move(context)).Run();
    });
}

void TransferService::JoinWorker() {
    std::thread old;
    {
        std::lock_guard lock(threadsMutex_);
        old.swap(worker_);
    }
    // A thread object that was never started or is already joined is not joinable, so calling this
    // without a worker does nothing.
    if (old.joinable()) old.join();
}

bool TransferService::StopCheck(int source) {
    const bool stop = workerState_.StopAsked();
    // The stop is in the worker's state before the drivers are asked to disconnect: a driver
    // whose request is cut must already find it, or it reports the cut as a transfer
    // failure. Each driver drops its connections on its own thread.
    if (source == 0) drivers_.RequestDisconnectAll();
    return stop;
}

void TransferService::LoadSettings() {
    auto loaded = std::make_shared<ServiceSettings>();
    SettingNames unreadable = LoadServiceSettings(values_.programFolder, *loaded, log_);
    bandwidth_.Reload(values_.programFolder,
                      [this](const QString& code, const QString& message) { WriteErrorLog(code, message); });
    std::lock_guard lock(settingsMutex_);
    settings_ = std::move(loaded);
    unreadableSecrets_ = std::move(unreadable);
}

SettingNames TransferService::UnreadableSecrets() const {
    std::lock_guard lock(settingsMutex_);
    return unreadableSecrets_;
}

std::shared_ptr<ServiceSettings> TransferService::Snapshot() const {
    std::lock_guard lock(settingsMutex_);
    return settings_;
}

ServiceSettings& TransferService::Settings() { return *Snapshot(); }

void TransferService::WriteErrorLog(const QString& locationCode, const QString& message) const {
    log_.WriteErrorLog(0, values_.currentAccountSetId, -1, locationCode, message);
}

void TransferService::RunLogged(const std::function<void()>& work) const {
    ::RunLogged(work, [this](const QString& error) { WriteErrorLog(LocationCode::kServiceWorker, error); });
}

// Uses serviceStarted_ rather than running_, which SetRunning may have changed before
// UpdateService acts on it.
QString TransferService::ServiceStatusText() const { return StatusModel::ServiceStatusText(serviceStarted_); }

void TransferService::ShowStatusPanels() { status_.ShowStatusPanels(ServiceStatusText()); }

// Called by status_ on whichever thread adds an entry or refreshes the panels, so the settings are
// read through Snapshot.
EntryContext TransferService::CurrentContext() const {
    EntryContext context;
    context.M_flag0 = Snapshot()->M_flag0;
    context.accountSetId = values_.currentAccountSetId;
    const CurrentRow::Names names = shown_.Get();
    context.accountSetName = names.accountSet;
    context.customName = names.customName;
    context.fileName = names.fileName;
    return context;
}
