/*
 * Notes per row when it was first seen missing, last seen missing and last given a turn. Only
 * GiveUp creates a note; TakeTurn and MinutesLeft consult it. Callers pass the time in, and it
 * must come from one clock.
 */
#include "service/MissingRows.h"

#include "service/RetryClock.h"

namespace {

constexpr qint64 kLookAgainMs = RetryClock::kSeconds * 1000;
// A row not looked at for this long (done elsewhere, reset, its account set gone, or held
// behind other rows) starts its minutes again: it was not seen missing all that time.
constexpr qint64 kForgetAfterMs = 10 * 60 * 1000;

}  // namespace

QString MissingForNowText(const QString& where, int minutesLeft) {
    return where +
           QStringLiteral("(%1分钟内仍不存在则放弃，%2秒后自动重试)").arg(minutesLeft).arg(RetryClock::kSeconds);
}

// The slash keeps 1/23 and 12/3 apart.
QString MissingRows::Key(qint32 accountSetId, qint32 rowId) {
    return QString::number(accountSetId) + u'/' + QString::number(rowId);
}

bool MissingRows::TakeTurn(qint32 accountSetId, qint32 rowId, qint64 nowMs) {
    const auto it = sightings_.find(Key(accountSetId, rowId));
    if (it == sightings_.end()) return true;
    // A refusal leaves turnMs alone, so asking often does not postpone the next turn.
    if (nowMs - it->turnMs < kLookAgainMs) return false;
    it->turnMs = nowMs;
    return true;
}

bool MissingRows::GiveUp(qint32 accountSetId, qint32 rowId, qint64 nowMs) {
    // Runs before the lookup, so this row's own stale note goes too and its minutes restart.
    DropStale(nowMs);
    const QString key = Key(accountSetId, rowId);
    auto it = sightings_.find(key);
    if (it == sightings_.end()) it = sightings_.insert(key, {nowMs, nowMs, nowMs});
    it->lastLookMs = nowMs;
    // With a limit of 0 the fresh note already passes, as 0 < 0 is false.
    if (nowMs - it->firstMs < limitMs_) return false;
    sightings_.erase(it);
    return true;
}

int MissingRows::MinutesLeft(qint32 accountSetId, qint32 rowId, qint64 nowMs) const {
    const auto it = sightings_.constFind(Key(accountSetId, rowId));
    const qint64 seenMs = it == sightings_.constEnd() ? 0 : nowMs - it->firstMs;
    const qint64 leftMs = qMax<qint64>(limitMs_ - seenMs, 0);
    // Rounds up: 60 minutes less 90 seconds leaves 58.5, shown as 59.
    return int((leftMs + 60 * 1000 - 1) / (60 * 1000));
}

void MissingRows::DropStale(qint64 nowMs) {
    for (auto it = sightings_.begin(); it != sightings_.end();) {
        if (nowMs - it->lastLookMs > kForgetAfterMs) {
            it = sightings_.erase(it);
        } else {
            ++it;
        }
    }
}
