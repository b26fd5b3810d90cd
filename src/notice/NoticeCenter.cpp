/*
 * Takes the program's events and passes them on to the notice channels, together with the daily
 * summary, the heartbeat and news of verifications. Whatever depends on the settings lives in one
 * Running object, which Reload builds, starts and then publishes under mutex_, and which Stop
 * takes away again. The other methods fetch it through Current and work on their own shared
 * pointer, so a Reload in between cannot free it under them. Timed work moves on only when Poll is
 * called. SetSources belongs before Reload, and ProgramStarted after it if the start is to be
 * told.
 */
#include "notice/NoticeCenter.h"

#include <QDateTime>
#include <QFile>

#include "config/PrivateFiles.h"
#include "logs/LogWriter.h"
#include "notice/NoticeBacklog.h"
#include "notice/NoticeChannels.h"
#include "notice/NoticeDelivery.h"
#include "notice/NoticeHeartbeat.h"
#include "notice/NoticeSettings.h"
#include "notice/NoticeState.h"
#include "transfer/Clock.h"

namespace {

// How often the passes look for a verification's record.
constexpr qint64 kVerificationLookMs = 10'000;

}  // namespace

// What one set of settings needs to run. The order of the members counts: events is built from
// delivery, and summary is given state, so each must stand after what it uses.
struct NoticeCenter::Running {
    Running(NoticeChannelList channels, Clock& clock, const QString& programFolder, const LogWriter* log,
            const NoticeSettings& settings, std::function<NoticeIdentity()> identity)
        : delivery(std::move(channels), clock, NoticeBacklogPath(programFolder), log, Limits(settings)),
          events(delivery, clock, std::move(identity), settings.outageMinutes),
          state(NoticeStatePath(programFolder), log),
          outageMinutes(settings.outageMinutes) {}

    static NoticeDelivery::Limits Limits(const NoticeSettings& settings) {
        NoticeDelivery::Limits limits;
        limits.maxPerMinute = settings.maxPerMinute;
        return limits;
    }

    NoticeDelivery delivery;
    NoticeEvents events;
    NoticeState state;
    std::unique_ptr<NoticeHeartbeat> heartbeat;  // null: no address
    std::unique_ptr<DailySummary> summary;       // null: no figures to tell
    // Lets one look finish before the next begins, so that two threads do not both tell the same
    // verification. The time of the look is atomic because Poll reads it without this lock.
    std::mutex verificationMutex;
    std::atomic<qint64> verificationLookMs{-1};  // -1: not looked yet
    const int outageMinutes;
    mutable std::mutex summaryMutex;
    // Written and read under summaryMutex, together with summarySent, so that figures and time
    // belong to the same summary.
    std::optional<SummaryFigures> summaryFigures;  // of the last summary sent, and when
    QDateTime summarySent;
};

// The log is kept as a pointer and may be null; otherwise it must outlive this object.
NoticeCenter::NoticeCenter(QString programFolder, const SetupSettings& setup, Clock& clock, const LogWriter* log,
                           std::function<NoticeIdentity()> identity)
    : programFolder_(std::move(programFolder)),
      setup_(setup),
      clock_(clock),
      log_(log),
      identity_(std::move(identity)) {}

NoticeCenter::~NoticeCenter() { Stop(); }

// Reload decides whether there is a daily summary at all: a figures source first set after it
// brings a summary only with the next Reload.
void NoticeCenter::SetSources(NoticeSources sources) { sources_ = std::move(sources); }

void NoticeCenter::Reload() {
    // The old Running must end first, since the new one uses the same backlog and state files.
    // Events that come before the new one is published are dropped.
    Stop();
    const NoticeSettings settings = LoadNoticeSettings(programFolder_, log_);
    auto running = std::make_shared<Running>(MakeNoticeChannels(settings, setup_), clock_, programFolder_, log_,
                                             settings, identity_);
    if (!settings.heartbeatUrl.trimmed().isEmpty())
        running->heartbeat = std::make_unique<NoticeHeartbeat>(setup_, settings.heartbeatUrl, clock_, log_);
    // Without a channel nobody would read it: the databases are not asked.
    if (sources_.summaryFigures && settings.AnyConfigured()) {
        // The callback takes a plain reference: a shared pointer would make Running own itself
        // through summary and never be freed.
        Running& kept = *running;
        running->summary = std::make_unique<DailySummary>(
            settings.DailyTime(), clock_, running->state,
            [this](const QDate& day, const std::atomic<bool>& stop) { return GatherSummary(day, stop); },
            [this, &kept](const SummaryFigures& figures, const QDate& day, bool late) {
                {
                    // The lock covers only the copy and is gone before the event is raised, so
                    // Status does not wait for it.
                    const std::lock_guard lock(kept.summaryMutex);
                    kept.summaryFigures = figures;
                    kept.summarySent = clock_.WallTime();
                }
                kept.events.DailySummary(figures, day, late);
            });
    }
    // Started before it is published, so that no caller finds a delivery that does not run yet.
    running->delivery.Start();
    std::lock_guard lock(mutex_);
    running_ = std::move(running);
}

void NoticeCenter::Stop(int stopBoundMs) {
    std::shared_ptr<Running> running;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock but stopped outside it: callers of Current need not wait up to
        // the stop bound, and a second Stop finds nothing to do.
        running = std::exchange(running_, nullptr);
    }
    if (!running) return;
    running->summary.reset();  // a gathering under way ends before the delivery
    running->delivery.Stop(stopBoundMs);
}

// The copy keeps Running alive for the caller even when Stop drops it meanwhile; null when nothing
// runs.
std::shared_ptr<NoticeCenter::Running> NoticeCenter::Current() const {
    std::lock_guard lock(mutex_);
    return running_;
}

// This and the event methods down to UpdateEnded do nothing while no Running is published: the
// event is dropped, not kept for later.
void NoticeCenter::RowGivenUp(const GivenUpRowNotice& row) {
    if (auto running = Current()) running->events.RowGivenUp(row);
}

void NoticeCenter::StoreFailed(const QString& storeName, bool backup, const QString& reason) {
    if (auto running = Current()) running->events.StoreFailed(storeName, backup, reason);
}

void NoticeCenter::StoreSucceeded(const QString& storeName) {
    if (auto running = Current()) running->events.StoreSucceeded(storeName);
}

void NoticeCenter::FolderAway(const QString& folderWord, const QString& folder) {
    if (auto running = Current()) running->events.FolderAway(folderWord, folder);
}

void NoticeCenter::FolderBack(const QString& folderWord) {
    if (auto running = Current()) running->events.FolderBack(folderWord);
}

void NoticeCenter::DatabaseAway(const QString& accountSet, const QString& reason) {
    if (auto running = Current()) running->events.DatabaseAway(accountSet, reason);
}

void NoticeCenter::DatabaseBack(const QString& accountSet) {
    if (auto running = Current()) running->events.DatabaseBack(accountSet);
}

void NoticeCenter::UpdateEnded(const QString& failure) {
    if (auto running = Current()) running->events.UpdateEnded(failure);
}

// Looks at once, without the interval that Poll keeps.
void NoticeCenter::LookForVerification() {
    if (auto running = Current()) LookForVerification(*running);
}

// The first look of a program that never told one takes what stands as told already: only a
// verification that ends after it is news.
void NoticeCenter::LookForVerification(Running& running) {
    if (!sources_.lastVerification) return;
    std::lock_guard lock(running.verificationMutex);
    // Noted before the source is asked, so that a Poll during a slow look does not start another.
    running.verificationLookMs = clock_.MonotonicMs();
    const std::optional<VerificationNote> last = sources_.lastVerification();
    const QDateTime seen = running.state.Get().verificationSeen;
    if (seen.isValid() && (!last || last->endedAt == seen)) return;
    // With no verification yet the epoch is stored: a valid time that says "looked, found none".
    // The first one to end later differs from it and is told, while a record found at the very
    // first look is only noted.
    const QDateTime ended = last ? last->endedAt : QDateTime::fromSecsSinceEpoch(0);
    // Noted before the event is raised, so that a later look does not tell it again.
    running.state.Update([&](NoticeStateData& data) { data.verificationSeen = ended; });
    if (seen.isValid() && last) running.events.VerificationEnded(*last);
}

// Needs a figures source; Reload builds the summary that calls this only when there is one. The
// stop flag is handed on so that the source can end early.
SummaryFigures NoticeCenter::GatherSummary(const QDate& day, const std::atomic<bool>& stop) const {
    SummaryFigures figures = sources_.summaryFigures(day, stop);
    if (sources_.lastVerification) figures.verification = sources_.lastVerification();
    return figures;
}

void NoticeCenter::Poll() {
    auto running = Current();
    if (!running) return;
    running->events.Poll();
    if (running->summary) running->summary->Poll();
    const qint64 looked = running->verificationLookMs.load();
    // A negative value means no look yet, so the first Poll looks at once. After a look at 5000
    // ms, a Poll at 12000 skips it and one at 15000 looks again.
    if (looked < 0 || clock_.MonotonicMs() - looked >= kVerificationLookMs) LookForVerification(*running);
    if (running->heartbeat) running->heartbeat->Alive();
}

QString NoticeCenter::RunningMarkerPath() const { return programFolder_ + QStringLiteral("/notices-running"); }

bool NoticeCenter::ProgramStarted() {
    // Must be asked before the marker is written below, or every start would seem to follow an
    // unclean end. The marker goes only in ProgramStopped, so a program that was killed leaves it
    // behind.
    const bool uncleanEnd = QFile::exists(RunningMarkerPath());
    SafeSaveFile marker(RunningMarkerPath());
    const QByteArray text = QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1();
    // A failure is logged and the start goes on; the marker is a help, not a condition.
    if (!marker.open(QIODevice::WriteOnly) || marker.write(text) != text.size() || !marker.commit()) {
        if (log_)
            log_->WriteErrorLog(
                0, 0, -1, kNoticeLocationCode,
                QStringLiteral("无法写入运行标记：%1（%2）").arg(RunningMarkerPath(), marker.errorString()));
    }
    if (auto running = Current()) running->events.ProgramStarted(uncleanEnd);
    return uncleanEnd;
}

void NoticeCenter::ProgramStopped() {
    if (auto running = Current()) running->events.ProgramStopped();
    // Removed even when no Running exists, or the next start would report an unclean end.
    QFile::remove(RunningMarkerPath());
}

QString NoticeCenter::LastFailure(const QString& channelKey) const {
    auto running = Current();
    if (!running) return {};
    // The heartbeat is not one of the delivery's channels, so its key is answered here; without a
    // heartbeat address the answer is empty.
    if (channelKey == kHeartbeatKey) return running->heartbeat ? running->heartbeat->LastFailure() : QString();
    return running->delivery.LastFailure(channelKey);
}

int NoticeCenter::Pending(const QString& channelKey) const {
    auto running = Current();
    return running ? running->delivery.Pending(channelKey) : 0;
}

QStringList NoticeCenter::ChannelKeys() const {
    auto running = Current();
    return running ? running->delivery.ChannelKeys() : QStringList();
}

NoticeStatus NoticeCenter::Status() const {
    NoticeStatus status;
    // Asked before the check for Running, so the last verification is shown even while notices are
    // stopped.
    if (sources_.lastVerification) status.verification = sources_.lastVerification();
    auto running = Current();
    if (!running) return status;
    for (const QString& key : running->delivery.ChannelKeys()) {
        const std::optional<ChannelBacklog> backlog = running->delivery.State(key);
        if (!backlog) continue;
        status.channels.append({key, running->delivery.DisplayName(key), backlog->lastDelivered, backlog->lastFailure,
                                backlog->failingSince, int(backlog->pending.size())});
    }
    status.outageMinutes = running->outageMinutes;
    status.summaryDay = running->state.Get().summaryDay;
    {
        const std::lock_guard lock(running->summaryMutex);
        status.summaryFigures = running->summaryFigures;
        status.summarySent = running->summarySent;
    }
    if (running->heartbeat) status.heartbeatFailure = running->heartbeat->LastFailure();
    return status;
}

bool NoticeCenter::WaitUntilEmpty(int boundMs) {
    auto running = Current();
    if (!running) return true;
    // The summary comes first because a gathering under way can still add a message to the
    // delivery. Each wait gets the full bound: with 5000 ms the call can take about 10 s.
    if (running->summary && !running->summary->WaitIdle(boundMs)) return false;
    return running->delivery.WaitUntilEmpty(boundMs);
}
