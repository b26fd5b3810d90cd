/*
 * Runs one verification as a job of the service while the calling thread waits in Run. Callbacks
 * from the channel put progress and outcome into the shared Follow and wake the loop there, which
 * also sends the stop and, after each attachment, asks how the job stands. RequestStop and Leave
 * only set flags for that loop, so they have to come from another thread or from the progress
 * callback. Run reports a refused or lost job as an outcome, whereas ReadyStores and ReportLines
 * throw.
 */
#include "ui/attached/AttachedVerifier.h"

#include <QJsonArray>
#include <condition_variable>
#include <mutex>

#include "base/AppError.h"
#include "channel/ServiceRequests.h"
#include "verify/VerifyJson.h"

struct AttachedVerifier::Follow {
    std::mutex mutex;
    std::condition_variable changed;
    qint64 job = 0;  // the verification followed; 0 before the service answered
    // Outlives job, which is zeroed at the end, so ReportLines can still name the verification.
    qint64 lastJob = 0;
    std::optional<VerifyProgress> progress;  // not yet shown
    std::optional<VerifyOutcome> outcome;
    bool askState = false;
    bool stopWanted = false;
    bool left = false;

    // Events of another job are dropped. A progress not yet shown is overwritten, so the window
    // may skip steps but gets the newest one.
    void Take(const QJsonObject& event) {
        const QString name = event.value(u"event").toString();
        std::lock_guard lock(mutex);
        if (job == 0 || event.value(u"job").toInteger() != job) return;
        if (name == QStringLiteral("verifyProgress"))
            progress = VerifyJson::ProgressFrom(event.value(u"progress").toObject());
        else if (name == QStringLiteral("verifyEnd"))
            outcome = VerifyJson::OutcomeFrom(event.value(u"outcome").toObject());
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

namespace {

VerifyOutcome FailedOutcome(const QString& why) {
    VerifyOutcome outcome;
    outcome.failure = why;
    return outcome;
}

}  // namespace

AttachedVerifier::AttachedVerifier(ChannelClient& client)
    : client_(client), follow_(std::make_shared<Follow>()), watch_(std::make_shared<ChannelClient::JobWatch>()) {
    // Captured by value in place of this: a callback that outlasts the verifier still finds its
    // mutex alive.
    const std::shared_ptr<Follow> follow = follow_;
    watch_->event = [follow](const QJsonObject& event) { follow->Take(event); };
    watch_->attached = [follow] { follow->AttachedAgain(); };
    client_.Watch(watch_);
}

AttachedVerifier::~AttachedVerifier() = default;

QList<StoreKind> AttachedVerifier::ReadyStores() {
    const ChannelAnswer answer = client_.Request(ServiceRequest::kVerifyStores, {}, kAskBoundMs);
    if (!answer.ok) throw AppError(answer.text);
    QList<StoreKind> kinds;
    for (const QJsonValue& kind : answer.fields.value(u"stores").toArray()) kinds.append(StoreKind(kind.toInt()));
    return kinds;
}

// No value means there is nothing to offer: the window has left, the request failed or the answer
// has no rows field. A row count of 0 is a value.
std::optional<qint64> AttachedVerifier::ResumableRows(const VerifyRequest& request) {
    {
        std::lock_guard lock(follow_->mutex);
        if (follow_->left) return std::nullopt;
    }
    const ChannelAnswer answer = client_.Request(
        ServiceRequest::kVerifyResumable, {{QStringLiteral("request"), VerifyJson::Request(request)}}, kAskBoundMs);
    if (!answer.ok || !answer.fields.contains(u"rows")) return std::nullopt;
    return answer.fields.value(u"rows").toInteger();
}

VerifyOutcome AttachedVerifier::Run(const VerifyRequest& request,
                                    const std::function<void(const VerifyProgress&)>& onProgress) {
    const ChannelAnswer started = client_.Request(
        ServiceRequest::kVerifyStart, {{QStringLiteral("request"), VerifyJson::Request(request)}}, kAskBoundMs);
    if (!started.ok) return FailedOutcome(started.text);
    const qint64 job = started.fields.value(u"job").toInteger();
    std::unique_lock lock(follow_->mutex);
    // Set under the lock together with the cleared results, so Take cannot store an event of this
    // job that is then wiped. An earlier stopWanted stays and is sent to this job.
    follow_->job = follow_->lastJob = job;
    follow_->outcome.reset();
    follow_->progress.reset();
    // Events sent before the answer arrived were not followed yet.
    follow_->askState = true;
    bool stopSent = false;
    for (;;) {
        follow_->changed.wait(lock, [&] {
            return follow_->outcome || follow_->left || (follow_->stopWanted && !stopSent) || follow_->askState ||
                   follow_->progress;
        });
        // The order of the tests is a ranking: an outcome beats all, and a stop is sent before a
        // leaving window ends the wait, so asking for both does both.
        if (follow_->outcome) {
            const VerifyOutcome outcome = *follow_->outcome;
            follow_->job = 0;
            follow_->stopWanted = false;
            return outcome;
        }
        if (follow_->stopWanted && !stopSent) {
            stopSent = true;
            lock.unlock();
            client_.Request(ServiceRequest::kVerifyStop, {{QStringLiteral("job"), job}}, kAskBoundMs);
            lock.lock();
            continue;
        }
        if (follow_->left) {
            follow_->job = 0;
            return FailedOutcome(QStringLiteral("校验窗口已关闭，校验在服务中继续进行。"));
        }
        if (follow_->askState) {
            // Cleared first, so an attachment during the question is not lost.
            follow_->askState = false;
            lock.unlock();
            QString gone;
            // AskState locks the mutex itself, and std::mutex must not be locked twice by one
            // thread, hence the unlock above.
            const bool asked = AskState(job, gone);
            lock.lock();
            if (asked && !gone.isEmpty()) {
                follow_->job = 0;
                return FailedOutcome(gone);
            }
            continue;
        }
        const VerifyProgress progress = *follow_->progress;
        follow_->progress.reset();
        // The copy is taken under the lock and shown without it, so events keep coming in while
        // the callback runs.
        lock.unlock();
        if (onProgress) onProgress(progress);
        lock.lock();
    }
}

// True means the service's answer was used; gone is then filled only if the service refused the
// question.
bool AttachedVerifier::AskState(qint64 job, QString& gone) {
    const ChannelAnswer state =
        client_.Request(ServiceRequest::kVerifyState, {{QStringLiteral("job"), job}}, kAskBoundMs);
    // Not attached now: the next attachment asks again.
    if (!client_.Attached()) return false;
    if (!state.ok) {
        gone = state.text;
        return true;
    }
    std::lock_guard lock(follow_->mutex);
    // An outcome is taken at once, but a progress only if none is pending: one that arrived by
    // event during the request is kept.
    if (state.fields.contains(u"outcome"))
        follow_->outcome = VerifyJson::OutcomeFrom(state.fields.value(u"outcome").toObject());
    else if (state.fields.contains(u"progress") && !follow_->progress)
        follow_->progress = VerifyJson::ProgressFrom(state.fields.value(u"progress").toObject());
    return true;
}

void AttachedVerifier::RequestStop() {
    std::lock_guard lock(follow_->mutex);
    follow_->stopWanted = true;
    follow_->changed.notify_all();
}

void AttachedVerifier::Leave() {
    std::lock_guard lock(follow_->mutex);
    follow_->left = true;
    follow_->changed.notify_all();
}

RequeueResult AttachedVerifier::Requeue(const QList<VerifyAccountSet>& accountSets, const QList<ProblemRow>& rows) {
    const ChannelAnswer answer = client_.Request(ServiceRequest::kVerifyRequeue,
                                                 {{QStringLiteral("accountSets"), VerifyJson::AccountSets(accountSets)},
                                                  {QStringLiteral("rows"), VerifyJson::Problems(rows)}},
                                                 kRequeueBoundMs);
    // A refused request looks to the caller like 0 rows requeued and one failure.
    if (!answer.ok) return {0, {answer.text}};
    RequeueResult result;
    result.rows = answer.fields.value(u"rows").toInteger();
    for (const QJsonValue& failure : answer.fields.value(u"failures").toArray())
        result.failures.append(failure.toString());
    return result;
}

QStringList AttachedVerifier::ReportLines() {
    qint64 job = 0;
    {
        std::lock_guard lock(follow_->mutex);
        job = follow_->lastJob;
    }
    const ChannelAnswer answer =
        client_.Request(ServiceRequest::kVerifyReport, {{QStringLiteral("job"), job}}, kAskBoundMs);
    if (!answer.ok) throw AppError(answer.text);
    QStringList lines;
    for (const QJsonValue& line : answer.fields.value(u"lines").toArray()) lines.append(line.toString());
    const int omitted = answer.fields.value(u"omitted").toInt();
    // With omitted at 120 the last line says that 120 more are not shown.
    if (omitted > 0) lines.append(QStringLiteral("……另有%1行未显示").arg(omitted));
    return lines;
}
