/*
 * Runs each long piece of work as a job of the service and makes the calling thread wait for its
 * end. The channel's callbacks write events into the shared Follow under its mutex, and the loop
 * in RunJob, woken by the condition variable, acts on them. Search has to come first: its job
 * number becomes list_, which AskHoldings and Restore send to name the rows they mean. Follow
 * holds one job number, so one job is followed at a time.
 */
#include "ui/attached/AttachedRestorer.h"

#include <QJsonArray>
#include <condition_variable>
#include <mutex>

#include "base/AppError.h"
#include "channel/ServiceRequests.h"
#include "restore/RestoreJson.h"

struct AttachedRestorer::Follow {
    std::mutex mutex;
    std::condition_variable changed;
    qint64 job = 0;                           // the job followed; 0 while none
    std::optional<RestoreProgress> progress;  // not yet shown
    std::optional<QJsonObject> end;
    bool askState = false;
    bool stopWanted = false;
    bool left = false;

    // Keeps only the newest progress: if 10, 11 and 12 arrive while the caller is still showing 9,
    // just 12 is shown next.
    void Take(const QJsonObject& event) {
        const QString name = event.value(u"event").toString();
        std::lock_guard lock(mutex);
        // A missing job number reads as 0, so the first test keeps such an event from matching
        // while nothing is followed.
        if (job == 0 || event.value(u"job").toInteger() != job) return;
        if (name == QStringLiteral("restoreProgress"))
            progress = RestoreJson::ProgressFrom(event.value(u"progress").toObject());
        else if (name == QStringLiteral("restoreEnd"))
            end = event.value(u"end").toObject();
        else
            return;
        changed.notify_all();
    }
    void AttachedAgain() {
        std::lock_guard lock(mutex);
        askState = true;
        changed.notify_all();
    }
};

AttachedRestorer::AttachedRestorer(ChannelClient& client)
    : client_(client), follow_(std::make_shared<Follow>()), watch_(std::make_shared<ChannelClient::JobWatch>()) {
    // The callbacks hold the shared state and not this, so one still running while the restorer is
    // destroyed touches nothing that is gone.
    const std::shared_ptr<Follow> follow = follow_;
    watch_->event = [follow](const QJsonObject& event) { follow->Take(event); };
    watch_->attached = [follow] { follow->AttachedAgain(); };
    client_.Watch(watch_);
}

AttachedRestorer::~AttachedRestorer() = default;

RestorePlaces AttachedRestorer::Places() {
    const ChannelAnswer answer = client_.Request(ServiceRequest::kRestorePlaces, {}, kAskBoundMs);
    if (!answer.ok) throw AppError(answer.text);
    RestorePlaces places;
    for (const QJsonValue& kind : answer.fields.value(u"stores").toArray())
        places.stores.append(StoreKind(kind.toInt()));
    for (const QJsonValue& folder : answer.fields.value(u"folders").toArray()) places.folders.append(folder.toString());
    return places;
}

QJsonObject AttachedRestorer::RunJob(const QString& name, const QJsonObject& fields,
                                     const std::function<void(const RestoreProgress&)>& onProgress) {
    {
        std::lock_guard lock(follow_->mutex);
        if (follow_->left) throw AppError(QStringLiteral("窗口已关闭。"));
    }
    const ChannelAnswer started = client_.Request(name, fields, kAskBoundMs);
    if (!started.ok) throw AppError(started.text);
    const qint64 job = started.fields.value(u"job").toInteger();
    lastJob_ = job;
    std::unique_lock lock(follow_->mutex);
    // From here Take accepts the job's events. stopWanted is not cleared, so a stop asked while
    // the start request was under way still reaches this job.
    follow_->job = job;
    follow_->end.reset();
    follow_->progress.reset();
    // Events sent before the answer arrived were not followed yet.
    follow_->askState = true;
    bool stopSent = false;
    for (;;) {
        // stopWanted counts only until the stop is sent; otherwise the wait would return at once
        // again and again until the job ends.
        follow_->changed.wait(lock, [&] {
            return follow_->end || follow_->left || (follow_->stopWanted && !stopSent) || follow_->askState ||
                   follow_->progress;
        });
        // The end goes before everything else, and clearing stopWanted keeps a late stop from
        // reaching the next job.
        if (follow_->end) {
            const QJsonObject end = *follow_->end;
            follow_->job = 0;
            follow_->stopWanted = false;
            return end;
        }
        if (follow_->stopWanted && !stopSent) {
            stopSent = true;
            // Take needs the mutex, so no request is made while holding it; the loop then looks at
            // everything afresh, since events may have come in meanwhile.
            lock.unlock();
            client_.Request(ServiceRequest::kRestoreStop, {{QStringLiteral("job"), job}}, kAskBoundMs);
            lock.lock();
            continue;
        }
        if (follow_->left) {
            follow_->job = 0;
            throw AppError(QStringLiteral("窗口已关闭，服务中的查找或找回继续进行。"));
        }
        if (follow_->askState) {
            // Cleared before asking, so an attachment during the request sets it again and leads
            // to a new question.
            follow_->askState = false;
            lock.unlock();
            const ChannelAnswer state =
                client_.Request(ServiceRequest::kRestoreState, {{QStringLiteral("job"), job}}, kAskBoundMs);
            const bool attached = client_.Attached();
            lock.lock();
            // Not attached now: the next attachment asks again.
            if (!attached) continue;
            if (!state.ok) {
                follow_->job = 0;
                throw AppError(state.text);
            }
            if (state.fields.contains(u"end")) follow_->end = state.fields.value(u"end").toObject();
            continue;
        }
        const RestoreProgress progress = *follow_->progress;
        follow_->progress.reset();
        // Unlocked, so a slow callback does not hold up Take, and one that calls RequestStop or
        // Leave does not deadlock.
        lock.unlock();
        if (onProgress) onProgress(progress);
        lock.lock();
    }
}

// Asks from the count already held: with 250 rows in pages of 100, from is 0, 100 and 200. An
// empty page ends the loop too, or a total never reached would keep it asking for ever.
QList<FoundRow> AttachedRestorer::FetchRows(qint64 list) {
    QList<FoundRow> rows;
    for (;;) {
        const ChannelAnswer page =
            client_.Request(ServiceRequest::kRestoreRows,
                            {{QStringLiteral("list"), list}, {QStringLiteral("from"), rows.size()}}, kAskBoundMs);
        if (!page.ok) throw AppError(page.text);
        const QJsonArray got = page.fields.value(u"rows").toArray();
        for (const QJsonValue& row : got) rows.append(RestoreJson::RowFrom(row.toObject()));
        if (got.isEmpty() || rows.size() >= page.fields.value(u"total").toInteger()) return rows;
    }
}

RestoreSearchResult AttachedRestorer::Search(const RestoreQuery& query) {
    const QJsonObject end =
        RunJob(ServiceRequest::kRestoreSearch, {{QStringLiteral("query"), RestoreJson::Query(query)}}, {});
    list_ = lastJob_;
    RestoreSearchResult result;
    for (const QJsonValue& failure : end.value(u"failures").toArray()) result.failures.append(failure.toString());
    result.rows = FetchRows(list_);
    return result;
}

bool AttachedRestorer::AskHoldings(QList<FoundRow>& rows) {
    const QJsonObject end = RunJob(ServiceRequest::kRestoreCheck, {{QStringLiteral("list"), list_}}, {});
    // A stopped check leaves the caller's rows as they were.
    if (end.value(u"stopped").toBool()) return false;
    rows = FetchRows(list_);
    return true;
}

// The rows stay unnamed because the service keeps the list; indexes are positions in it, and -1
// stands for no chosen store. A refusal or a closed dialog becomes the summary instead of an
// exception.
RestoreEnd AttachedRestorer::Restore(const QList<FoundRow>&, const QList<int>& indexes, std::optional<StoreKind> from,
                                     const QString& targetFolder,
                                     const std::function<void(const RestoreProgress&)>& onProgress) {
    QJsonArray chosen;
    for (const int index : indexes) chosen.append(index);
    RestoreEnd ended;
    try {
        const QJsonObject end = RunJob(ServiceRequest::kRestoreStart,
                                       {{QStringLiteral("list"), list_},
                                        {QStringLiteral("rows"), chosen},
                                        {QStringLiteral("from"), from ? int(*from) : -1},
                                        {QStringLiteral("target"), targetFolder}},
                                       onProgress);
        lastRestore_ = lastJob_;
        ended.summary = end.value(u"summary").toString();
        ended.allRestored = end.value(u"allRestored").toBool();
        ended.reportPath = end.value(u"report").toString();
    } catch (const AppError& e) {
        ended.summary = e.Message();
    }
    return ended;
}

// Only sets the flag; the thread in RunJob sends the request, so the caller does not wait for the
// service.
void AttachedRestorer::RequestStop() {
    std::lock_guard lock(follow_->mutex);
    follow_->stopWanted = true;
    follow_->changed.notify_all();
}

// Final: nothing resets left, so RunJob refuses new jobs from now on. The job in the service is
// not stopped by this.
void AttachedRestorer::Leave() {
    std::lock_guard lock(follow_->mutex);
    follow_->left = true;
    follow_->changed.notify_all();
}

QStringList AttachedRestorer::ReportLines() {
    const ChannelAnswer answer =
        client_.Request(ServiceRequest::kRestoreReport, {{QStringLiteral("job"), lastRestore_}}, kAskBoundMs);
    if (!answer.ok) throw AppError(answer.text);
    QStringList lines;
    for (const QJsonValue& line : answer.fields.value(u"lines").toArray()) lines.append(line.toString());
    const int omitted = answer.fields.value(u"omitted").toInt();
    if (omitted > 0) lines.append(QStringLiteral("……另有%1行未显示").arg(omitted));
    return lines;
}
