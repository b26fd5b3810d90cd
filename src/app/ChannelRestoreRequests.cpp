/*
 * Finds backed-up rows, checks which stores hold them and restores the chosen ones, with one
 * background job at a time. Search, Check and Restore hand their work to Begin, which answers at
 * once with a job id; progress and end are sent as events and can also be asked for through State.
 * A search leaves its rows in lists_ under its job id, and Rows, Check and Restore refer to them
 * by that id. mutex_ guards the job, its thread, the lists and the broadcast function, as requests
 * and the job's thread share them.
 */
#include "app/ChannelRestoreRequests.h"

#include <QDir>
#include <QJsonArray>

#include "app/ReportRowsAnswer.h"
#include "app/StoreTable.h"
#include "channel/ServiceRequests.h"
#include "config/SettingsFile.h"
#include "config/SetupSettings.h"
#include "db/ConnectionPool.h"
#include "logs/LogWriter.h"
#include "restore/RestoreJson.h"
#include "restore/RestoreRun.h"
#include "restore/RestoreSearch.h"
#include "restore/RestoreSummary.h"
#include "restore/StoreHoldings.h"
#include "service/StoreConfig.h"
#include "transfer/CopyChecker.h"
#include "transfer/StatusTexts.h"

namespace {

// Loaded anew for each request, so settings saved in the meantime count from the next request on.
// A job already begun keeps those it started with.
ServiceSettings SettingsOf(const QString& programFolder, const LogWriter& log) {
    ServiceSettings settings;
    LoadServiceSettings(programFolder, settings, log);
    return settings;
}

// The order of kAllStores is kept, and with it the order in which a window is told of the stores.
QList<StoreKind> ReadyStores(const ServiceSettings& settings) {
    QList<StoreKind> kinds;
    for (const StoreKind kind : StoreConfig::kAllStores)
        if (StoreConfig::Ready(settings, kind)) kinds.append(kind);
    return kinds;
}

}  // namespace

// Shared between the job's thread and the requests that ask about it. The id is fixed before the
// thread starts; what changes after that is written under mutex_.
struct ChannelRestoreRequests::Job {
    qint64 id = 0;
    bool running = true;
    // Empty for a job that cannot be interrupted, and for every job once it has ended.
    std::function<void()> stop;
    // Only a restore fills this; it stays empty for searches and checks, and until the first
    // progress is reported.
    std::optional<RestoreProgress> progress;
    // Holds the result only once `running` is false.
    QJsonObject end;
    QString reportPath;
};

ChannelRestoreRequests::ChannelRestoreRequests() = default;

// Destroying a std::thread that is still joinable would end the process, so the job is waited for
// here.
ChannelRestoreRequests::~ChannelRestoreRequests() { Stop(); }

// Locked because a job's thread may be copying the function in Send at the same moment.
void ChannelRestoreRequests::SetBroadcast(std::function<void(const QJsonObject&)> broadcast) {
    std::lock_guard lock(mutex_);
    broadcast_ = std::move(broadcast);
}

bool ChannelRestoreRequests::Knows(const QString& name) {
    return name == ServiceRequest::kRestorePlaces || name == ServiceRequest::kRestoreSearch ||
           name == ServiceRequest::kRestoreRows || name == ServiceRequest::kRestoreCheck ||
           name == ServiceRequest::kRestoreStart || name == ServiceRequest::kRestoreStop ||
           name == ServiceRequest::kRestoreState || name == ServiceRequest::kRestoreReport;
}

ChannelAnswer ChannelRestoreRequests::Handle(const QString& name, const QJsonObject& fields,
                                             const RestoreServing& serving) {
    if (name == ServiceRequest::kRestorePlaces) return Places(serving);
    if (name == ServiceRequest::kRestoreSearch) return Search(fields, serving);
    if (name == ServiceRequest::kRestoreRows) return Rows(fields);
    if (name == ServiceRequest::kRestoreCheck) return Check(fields, serving);
    if (name == ServiceRequest::kRestoreStart) return Restore(fields, serving);
    if (name == ServiceRequest::kRestoreStop) return StopJob(fields);
    if (name == ServiceRequest::kRestoreState) return State(fields);
    if (name == ServiceRequest::kRestoreReport) return Report(fields);
    return UnknownRequestAnswer(name);
}

// The thread is moved out under the lock but joined without it: the job needs mutex_ to store its
// result, so joining with the lock held would never return. A job without a stop function is
// waited for until it ends by itself. A second call finds no thread and returns.
void ChannelRestoreRequests::Stop() {
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        if (job_ && job_->running && job_->stop) job_->stop();
        thread = std::move(thread_);
    }
    if (thread.joinable()) thread.join();
}

ChannelAnswer ChannelRestoreRequests::Places(const RestoreServing& serving) const {
    const ServiceSettings settings = SettingsOf(serving.programFolder, LogWriter(serving.programFolder));
    QJsonArray stores;
    // The stores go out as numbers; Restore takes such a number back as `from`.
    for (const StoreKind kind : ReadyStores(settings)) stores.append(int(kind));
    QJsonArray folders;
    for (const QString& folder : {settings.Bak_path, settings.Restore_path})
        if (!folder.trimmed().isEmpty()) folders.append(QDir::toNativeSeparators(folder));
    return {true, QString(), {{QStringLiteral("stores"), stores}, {QStringLiteral("folders"), folders}}};
}

ChannelAnswer ChannelRestoreRequests::Begin(std::function<QJsonObject(Job&)> work, std::function<void()> stop) {
    std::lock_guard lock(mutex_);
    if (job_ && job_->running) return {false, QStringLiteral("服务正在查找或找回图文，请等它结束后再试！"), {}};
    if (thread_.joinable()) thread_.join();  // the last one has ended: its thread only returns
    auto job = std::make_shared<Job>();
    // The id of a search is also the id of its list, which is how a window names the rows later.
    job->id = nextJob_++;
    job->stop = std::move(stop);
    job_ = job;
    // Started while mutex_ is held, so the job cannot store anything before job_ and thread_ are
    // both set. The thread shares ownership of its job and does not depend on job_.
    thread_ = std::thread([this, job, work = std::move(work)] {
        const ThreadConnectionsRelease release;
        // `work` is evaluated before Finish is entered. Any lock it holds up to its return is
        // released by then, which matters because Finish takes the same non-recursive mutex.
        Finish(job, work(*job));
    });
    return {true, QString(), {{QStringLiteral("job"), job->id}}};
}

// The result and the end of `running` are set under one lock, so State never sees an ended job
// without its result. The event follows outside the lock, since Send takes it too.
void ChannelRestoreRequests::Finish(const std::shared_ptr<Job>& job, const QJsonObject& end) {
    {
        std::lock_guard lock(mutex_);
        job->end = end;
        job->running = false;
        // job_ keeps the ended job until the next one begins; without this line the stop function
        // would hold the restore run or the store holdings for just as long.
        job->stop = {};
    }
    Send(ChannelMessage(ChannelKind::kEvent, {{QStringLiteral("event"), QStringLiteral("restoreEnd")},
                                              {QStringLiteral("job"), job->id},
                                              {QStringLiteral("end"), end}}));
}

ChannelAnswer ChannelRestoreRequests::Search(const QJsonObject& fields, const RestoreServing& serving) {
    RestoreQuery query = RestoreJson::QueryFrom(fields.value(u"query").toObject());
    // The connection definitions are named here from the ids: set 7 gets the prefix with "7"
    // appended.
    for (VerifyAccountSet& set : query.accountSets)
        set.definitionName = serving.definitionPrefix + QString::number(set.id);
    if (query.accountSets.isEmpty()) return {false, QStringLiteral("没有可查找的账套！"), {}};
    const QString bakPath = SettingsOf(serving.programFolder, LogWriter(serving.programFolder)).Bak_path;
    // Taken by reference into the job, so the pool must live until Stop has joined the thread.
    ConnectionManager& pool = serving.pool;
    return Begin([this, &pool, bakPath, query](Job& job) {
        // The search itself runs without the lock; only storing its rows needs it.
        const RestoreSearchResult result = SearchBackedUpRows(pool, bakPath, query);
        std::lock_guard lock(mutex_);
        lists_[job.id] = result.rows;
        while (lists_.size() > size_t(kKeptLists)) lists_.erase(lists_.begin());
        return QJsonObject{{QStringLiteral("found"), result.rows.size()},
                           {QStringLiteral("failures"), QJsonArray::fromStringList(result.failures)}};
    });
}

ChannelAnswer ChannelRestoreRequests::Rows(const QJsonObject& fields) {
    std::lock_guard lock(mutex_);
    const auto list = lists_.find(fields.value(u"list").toInteger());
    if (list == lists_.end()) return {false, QStringLiteral("服务上已没有这次查找的结果，请重新查找！"), {}};
    // A negative start counts as 0 and a missing one too. With five rows, a start of 3 gives at
    // most the rows at 3 and 4; a start of 5 or more gives no rows but still the total, from which
    // the window can tell that it has reached the end.
    const qsizetype from = qMax<qsizetype>(0, fields.value(u"from").toInteger());
    QJsonArray rows;
    for (qsizetype i = from; i < list->second.size() && rows.size() < kRowsPerPage; ++i)
        rows.append(RestoreJson::Row(list->second[i]));
    return {true, QString(), {{QStringLiteral("rows"), rows}, {QStringLiteral("total"), list->second.size()}}};
}

// Works on a copy of the list, because asking the stores may take long and Rows must be able to
// page meanwhile. The copy replaces the kept list only after a complete check.
ChannelAnswer ChannelRestoreRequests::Check(const QJsonObject& fields, const RestoreServing& serving) {
    const qint64 listId = fields.value(u"list").toInteger();
    QList<FoundRow> rows;
    {
        std::lock_guard lock(mutex_);
        const auto list = lists_.find(listId);
        if (list == lists_.end()) return {false, QStringLiteral("服务上已没有这次查找的结果，请重新查找！"), {}};
        rows = list->second;
    }
    const ServiceSettings settings = SettingsOf(serving.programFolder, LogWriter(serving.programFolder));
    const QList<StoreKind> kinds = ReadyStores(settings);
    if (kinds.isEmpty()) return {false, QStringLiteral("图文配置中没有启用的存储！"), {}};
    // Shared by the work and its stop function, which run on different threads.
    const auto holdings = std::make_shared<StoreHoldings>(
        TableStoreMakers().checker, CheckerContext{settings, serving.setup, serving.programFolder});
    return Begin(
        [this, holdings, kinds, rows, listId](Job&) mutable {
            bool stopped = false;
            try {
                holdings->Ask(kinds, rows);
            } catch (const VerifyStopped&) {
                // A stopped check has filled in some rows at most, so its copy is dropped and the
                // list stays as it was before.
                stopped = true;
            }
            std::lock_guard lock(mutex_);
            // The list may have been dropped since it was copied; writing through the index
            // without this test would create it again.
            if (!stopped && lists_.count(listId)) lists_[listId] = rows;
            return QJsonObject{{QStringLiteral("stopped"), stopped}};
        },
        [holdings] { holdings->RequestStop(); });
}

ChannelAnswer ChannelRestoreRequests::Restore(const QJsonObject& fields, const RestoreServing& serving) {
    RestoreRequest request;
    {
        std::lock_guard lock(mutex_);
        const auto list = lists_.find(fields.value(u"list").toInteger());
        if (list == lists_.end()) return {false, QStringLiteral("服务上已没有这次查找的结果，请重新查找！"), {}};
        // The window names rows by their position in the list, and positions outside it are passed
        // over: of 0, 2 and 5 in a list of three rows, 0 and 2 are taken. If none is left, the
        // request is refused below.
        for (const QJsonValue& index : fields.value(u"rows").toArray())
            if (index.toInteger() >= 0 && index.toInteger() < list->second.size())
                request.rows.append(list->second[index.toInteger()]);
    }
    if (request.rows.isEmpty()) return {false, QStringLiteral("请先在列表中选择要找回的图文！"), {}};
    // The job captures this pointer without using it by name: that keeps the log writer given to
    // the run alive while the run works.
    auto log = std::make_shared<LogWriter>(serving.programFolder);
    RestoreWorld world{SettingsOf(serving.programFolder, *log), serving.setup, serving.programFolder, *log,
                       TableStoreMakers()};
    world.budget = serving.budget;
    request.stores = ReadyStores(world.settings);
    if (request.stores.isEmpty()) return {false, QStringLiteral("图文配置中没有启用的存储！"), {}};
    // -1 stands for "no store chosen", as 0 may be a real store. A store that is not ready is
    // ignored in the same way, and `from` is then left unset.
    const int from = fields.value(u"from").toInt(-1);
    if (from >= 0 && request.stores.contains(StoreKind(from))) request.from = StoreKind(from);
    // The folder is checked by the run itself: the backup folder, the restore folder or below either.
    request.targetFolder = QDir::fromNativeSeparators(fields.value(u"target").toString().trimmed());
    const auto run = std::make_shared<RestoreRun>(std::move(world), request);
    // addEntry is copied into the job because `serving` belongs to the request and may be gone
    // before the restore ends.
    return Begin(
        [this, run, log, addEntry = serving.addEntry](Job& job) {
            const RestoreOutcome outcome = run->Run([&](const RestoreProgress& progress) {
                {
                    // Held only for storing the progress: Send locks the same mutex and would
                    // block if this scope were wider.
                    std::lock_guard lock(mutex_);
                    job.progress = progress;
                }
                Send(ChannelMessage(ChannelKind::kEvent,
                                    {{QStringLiteral("event"), QStringLiteral("restoreProgress")},
                                     {QStringLiteral("job"), job.id},
                                     {QStringLiteral("progress"), RestoreJson::Progress(progress)}}));
            });
            const QString summary = RestoreSummary::Text(outcome);
            if (addEntry)
                addEntry(outcome.AllRestored() ? EntryKind::Success : EntryKind::Reminder,
                         QStringLiteral("找回图文：") + summary);
            // Taken only after the run, whose progress calls need the lock themselves.
            std::lock_guard lock(mutex_);
            job.reportPath = outcome.reportPath;
            return QJsonObject{{QStringLiteral("summary"), summary},
                               {QStringLiteral("allRestored"), outcome.AllRestored()},
                               {QStringLiteral("report"), outcome.reportPath}};
        },
        [run] { run->RequestStop(); });
}

// The function is copied under the lock and called without it, so a slow window cannot hold up
// requests or the job's own bookkeeping.
void ChannelRestoreRequests::Send(const QJsonObject& event) {
    std::function<void(const QJsonObject&)> broadcast;
    {
        std::lock_guard lock(mutex_);
        broadcast = broadcast_;
    }
    if (broadcast) broadcast(event);
}

// The caller must hold mutex_. Only the latest job is known: once job 5 has begun, a question
// about job 4 gets null and the reason in `why`.
std::shared_ptr<ChannelRestoreRequests::Job> ChannelRestoreRequests::Current(const QJsonObject& fields, QString& why) {
    if (job_ && job_->id == fields.value(u"job").toInteger()) return job_;
    why = QStringLiteral("服务上已没有这次查找或找回！");
    return nullptr;
}

ChannelAnswer ChannelRestoreRequests::StopJob(const QJsonObject& fields) {
    std::lock_guard lock(mutex_);
    QString why;
    const std::shared_ptr<Job> job = Current(fields, why);
    if (!job) return {false, why, {}};
    // Runs with mutex_ held, so a stop function may only signal: if it waited for the job, the job
    // would in turn wait for this lock. The answer comes before the job has ended; its end is told
    // by the event or by State.
    if (job->running && job->stop) job->stop();
    return {true, QString(), {}};
}

// Lets a window that missed the events catch up: the last progress if there was any, and the
// result once the job has ended.
ChannelAnswer ChannelRestoreRequests::State(const QJsonObject& fields) {
    std::lock_guard lock(mutex_);
    QString why;
    const std::shared_ptr<Job> job = Current(fields, why);
    if (!job) return {false, why, {}};
    QJsonObject state{{QStringLiteral("running"), job->running}};
    if (job->progress) state.insert(QStringLiteral("progress"), RestoreJson::Progress(*job->progress));
    if (!job->running) state.insert(QStringLiteral("end"), job->end);
    return {true, QString(), state};
}

// Only the report this restore wrote is read: the window names the job, never a file.
ChannelAnswer ChannelRestoreRequests::Report(const QJsonObject& fields) {
    QString path;
    {
        std::lock_guard lock(mutex_);
        QString why;
        const std::shared_ptr<Job> job = Current(fields, why);
        if (!job) return {false, why, {}};
        // Empty until a restore has finished, and for searches and checks throughout. The path is
        // copied so that the report is read without the lock.
        path = job->reportPath;
    }
    return ReportRowsAnswer(path, QStringLiteral("无法读取找回报告："));
}
