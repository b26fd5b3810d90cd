/*
 * Runs verifications of transferred rows for the windows, one at a time on a thread of the
 * service. Start builds a job from the window's request and the service's own settings; the job's
 * progress and end are broadcast as events and also kept for windows that ask later. The current
 * job, its progress and its outcome are shared under mutex_, while files are read and events are
 * sent outside it. Listing stores, looking for a resumable run and requeueing rows work without a
 * job.
 */
#include "app/ChannelVerifyRequests.h"

#include <QJsonArray>

#include "app/ReportRowsAnswer.h"
#include "app/StoreTable.h"
#include "channel/ServiceRequests.h"
#include "config/SettingsFile.h"
#include "config/SetupSettings.h"
#include "db/ConnectionPool.h"
#include "logs/LogWriter.h"
#include "service/StoreConfig.h"
#include "transfer/StatusTexts.h"
#include "verify/VerifyJson.h"
#include "verify/VerifyRequeue.h"
#include "verify/VerifySummary.h"

namespace {

// The payload's key is a parameter, so one helper serves both events: with job 3, verifyProgress
// carries job 3 and a progress object, and verifyEnd carries job 3 and an outcome object.
QJsonObject JobEvent(const QString& event, qint64 job, const QString& field, const QJsonObject& value) {
    return ChannelMessage(ChannelKind::kEvent,
                          {{QStringLiteral("event"), event}, {QStringLiteral("job"), job}, {field, value}});
}

}  // namespace

// One verification, held by job_ and by its thread. id, log and run are set before the thread
// starts; running, progress and outcome change later and are touched only under mutex_. log is
// declared before run, so it is destroyed after the run that was built over it.
struct ChannelVerifyRequests::Job {
    qint64 id = 0;
    std::unique_ptr<LogWriter> log;
    std::shared_ptr<VerifyRun> run;
    bool running = true;
    std::optional<VerifyProgress> progress;
    std::optional<VerifyOutcome> outcome;
};

ChannelVerifyRequests::ChannelVerifyRequests() = default;

ChannelVerifyRequests::~ChannelVerifyRequests() { Stop(); }

void ChannelVerifyRequests::SetBroadcast(std::function<void(const QJsonObject&)> broadcast) {
    std::lock_guard lock(mutex_);
    broadcast_ = std::move(broadcast);
}

bool ChannelVerifyRequests::Knows(const QString& name) {
    return name == ServiceRequest::kVerifyStores || name == ServiceRequest::kVerifyResumable ||
           name == ServiceRequest::kVerifyStart || name == ServiceRequest::kVerifyStop ||
           name == ServiceRequest::kVerifyState || name == ServiceRequest::kVerifyReport ||
           name == ServiceRequest::kVerifyRequeue;
}

ChannelAnswer ChannelVerifyRequests::Handle(const QString& name, const QJsonObject& fields,
                                            const VerifyServing& serving) {
    if (name == ServiceRequest::kVerifyStores) return Stores(serving);
    if (name == ServiceRequest::kVerifyResumable) return Resumable(fields, serving);
    if (name == ServiceRequest::kVerifyStart) return Start(fields, serving);
    if (name == ServiceRequest::kVerifyStop) return StopJob(fields);
    if (name == ServiceRequest::kVerifyState) return State(fields);
    if (name == ServiceRequest::kVerifyReport) return Report(fields);
    if (name == ServiceRequest::kVerifyRequeue) return Requeue(fields, serving);
    return UnknownRequestAnswer(name);
}

void ChannelVerifyRequests::Stop() {
    // The stop request is made under the lock, but the join has to wait until the lock is
    // released: the running job takes mutex_ for every progress report and again at its end.
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        if (job_ && job_->run) job_->run->RequestStop();
        thread = std::move(thread_);
    }
    if (thread.joinable()) thread.join();
}

ChannelAnswer ChannelVerifyRequests::Stores(const VerifyServing& serving) const {
    ServiceSettings settings;
    LoadServiceSettings(serving.programFolder, settings, LogWriter(serving.programFolder));
    QJsonArray stores;
    // Offers the stores whose settings are complete enough for StoreConfig::Ready, as enum numbers
    // in the order of kAllStores.
    for (const StoreKind kind : StoreConfig::kAllStores)
        if (StoreConfig::Ready(settings, kind)) stores.append(int(kind));
    return {true, QString(), {{QStringLiteral("stores"), stores}}};
}

// Turns the window's request into one the service can answer for. The window chooses account sets
// and stores, but connection definitions, store readiness and store names are settled here. Stores
// may be empty afterwards, so callers check before they go on.
VerifyRequest ChannelVerifyRequests::OwnRequest(const QJsonObject& fields, const VerifyServing& serving) const {
    VerifyRequest request = VerifyJson::RequestFrom(fields.value(u"request").toObject());
    // The definition name is rebuilt from the prefix and the number, replacing whatever was sent:
    // set 7 gets the prefix followed by 7. A window therefore cannot point the service at another
    // connection definition.
    for (VerifyAccountSet& set : request.accountSets)
        set.definitionName = serving.definitionPrefix + QString::number(set.id);
    ServiceSettings settings;
    LoadServiceSettings(serving.programFolder, settings, LogWriter(serving.programFolder));
    // Readiness is judged by the service's config.ini as it is now, not by what the window showed.
    // If three stores are asked for and one is not set up, two remain.
    request.stores.removeIf([&](const VerifyStoreChoice& store) { return !StoreConfig::Ready(settings, store.kind); });
    for (VerifyStoreChoice& store : request.stores) store.name = StoreConfig::Name(store.kind);
    return request;
}

ChannelAnswer ChannelVerifyRequests::Resumable(const QJsonObject& fields, const VerifyServing& serving) const {
    const VerifyRequest request = OwnRequest(fields, serving);
    // Having nothing to resume is no failure: the answer succeeds without a rows field. Only when
    // a checkpoint matches does rows tell how far it had come.
    if (request.accountSets.isEmpty() || request.stores.isEmpty()) return {true, QString(), {}};
    const std::optional<VerifyCheckpoint> checkpoint = VerifyRun::Resumable(serving.programFolder, request);
    if (!checkpoint) return {true, QString(), {}};
    return {true, QString(), {{QStringLiteral("rows"), checkpoint->tally.rows}}};
}

ChannelAnswer ChannelVerifyRequests::Start(const QJsonObject& fields, const VerifyServing& serving) {
    // The request is built and checked before the lock is taken, because this reads config.ini and
    // the other requests should not wait for it.
    const VerifyRequest request = OwnRequest(fields, serving);
    if (request.accountSets.isEmpty()) return {false, QStringLiteral("没有可校验的账套！"), {}};
    if (request.stores.isEmpty()) return {false, QStringLiteral("请至少选择一个存储！"), {}};
    std::lock_guard lock(mutex_);
    if (job_ && job_->running) return {false, QStringLiteral("服务正在进行另一次校验，请等它结束后再试！"), {}};
    if (thread_.joinable()) thread_.join();  // the last one has ended: its thread only returns
    auto job = std::make_shared<Job>();
    job->id = nextJob_++;
    job->log = std::make_unique<LogWriter>(serving.programFolder);
    ServiceSettings settings;
    LoadServiceSettings(serving.programFolder, settings, *job->log);
    VerifyWorld world{serving.pool, settings, serving.setup, serving.programFolder, *job->log, TableStoreMakers()};
    job->run = std::make_shared<VerifyRun>(world, request);
    job_ = job;
    // The thread holds the job through its own shared pointer and gets a copy of addEntry, since
    // serving need not outlast this request.
    thread_ = std::thread([this, job, addEntry = serving.addEntry] { Run(job, addEntry); });
    return {true, QString(), {{QStringLiteral("job"), job->id}}};
}

// Body of the job's thread. Each progress report is stored before it is broadcast, so a window
// that asks for the state on receiving the event sees that progress or a later one.
void ChannelVerifyRequests::Run(const std::shared_ptr<Job>& job,
                                const std::function<void(EntryKind, const QString&)>& addEntry) {
    const ThreadConnectionsRelease release;
    const VerifyOutcome outcome = job->run->Run([&](const VerifyProgress& progress) {
        {
            std::lock_guard lock(mutex_);
            job->progress = progress;
        }
        // Sent after the block above has released mutex_, because Send locks the same mutex, which
        // is not recursive.
        Send(JobEvent(QStringLiteral("verifyProgress"), job->id, QStringLiteral("progress"),
                      VerifyJson::Progress(progress)));
    });
    // The entry counts as a success only when the whole outcome is fine; otherwise the same
    // summary goes in as a reminder.
    if (addEntry)
        addEntry(outcome.AllFine() ? EntryKind::Success : EntryKind::Reminder, VerifySummary::ListText(outcome));
    {
        std::lock_guard lock(mutex_);
        // The outcome and the end of running change under one lock, so State never shows an ended
        // job without its outcome. Both are set before verifyEnd goes out, so a window can ask for
        // the report as soon as it gets that event.
        job->outcome = outcome;
        job->running = false;
    }
    Send(JobEvent(QStringLiteral("verifyEnd"), job->id, QStringLiteral("outcome"), VerifyJson::Outcome(outcome)));
}

void ChannelVerifyRequests::Send(const QJsonObject& event) {
    std::function<void(const QJsonObject&)> broadcast;
    {
        std::lock_guard lock(mutex_);
        // Calls a copy outside the lock, so a slow receiver does not hold up other requests and
        // one that calls back into this object does not block on mutex_.
        broadcast = broadcast_;
    }
    if (broadcast) broadcast(event);
}

// The caller must hold mutex_. Only the latest job can be found: once a new one starts, the old
// number is refused with the text put into why.
std::shared_ptr<ChannelVerifyRequests::Job> ChannelVerifyRequests::Current(const QJsonObject& fields, QString& why) {
    if (job_ && job_->id == fields.value(u"job").toInteger()) return job_;
    why = QStringLiteral("服务上已没有这次校验！");
    return nullptr;
}

ChannelAnswer ChannelVerifyRequests::StopJob(const QJsonObject& fields) {
    std::lock_guard lock(mutex_);
    QString why;
    const std::shared_ptr<Job> job = Current(fields, why);
    if (!job) return {false, why, {}};
    // Success means only that the stop was asked for. The job ends on its own thread, and its
    // verifyEnd event tells when.
    job->run->RequestStop();
    return {true, QString(), {}};
}

ChannelAnswer ChannelVerifyRequests::State(const QJsonObject& fields) {
    std::lock_guard lock(mutex_);
    QString why;
    const std::shared_ptr<Job> job = Current(fields, why);
    if (!job) return {false, why, {}};
    // Lets a window that attached late catch up on missed events. progress is left out until the
    // first report and outcome until the end, so their absence is part of the answer.
    QJsonObject state{{QStringLiteral("running"), job->running}};
    if (job->progress) state.insert(QStringLiteral("progress"), VerifyJson::Progress(*job->progress));
    if (job->outcome) state.insert(QStringLiteral("outcome"), VerifyJson::Outcome(*job->outcome));
    return {true, QString(), state};
}

// Only the report this verification wrote is read: the window names the job, never a file.
ChannelAnswer ChannelVerifyRequests::Report(const QJsonObject& fields) {
    QString path;
    {
        std::lock_guard lock(mutex_);
        QString why;
        const std::shared_ptr<Job> job = Current(fields, why);
        if (!job) return {false, why, {}};
        // Only the path is copied under the lock; the file is read after it is released. While the
        // job has no outcome the path stays empty.
        if (job->outcome) path = job->outcome->reportPath;
    }
    return ReportRowsAnswer(path, QStringLiteral("无法读取校验报告："));
}

// Works on the caller's thread and needs no job, so rows can be requeued after their verification
// has been replaced. Account sets get their definition names from the service, as in OwnRequest.
ChannelAnswer ChannelVerifyRequests::Requeue(const QJsonObject& fields, const VerifyServing& serving) const {
    QList<VerifyAccountSet> sets = VerifyJson::AccountSetsFrom(fields.value(u"accountSets").toArray());
    for (VerifyAccountSet& set : sets) set.definitionName = serving.definitionPrefix + QString::number(set.id);
    const RequeueResult result =
        RequeueRows(serving.pool, sets, VerifyJson::ProblemsFrom(fields.value(u"rows").toArray()));
    // The request succeeds even if some rows could not be requeued; the window has to look at
    // failures beside the count in rows.
    return {true,
            QString(),
            {{QStringLiteral("rows"), result.rows},
             {QStringLiteral("failures"), QJsonArray::fromStringList(result.failures)}}};
}
