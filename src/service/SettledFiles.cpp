#include "service/SettledFiles.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// A row not picked for this long (done elsewhere, reset, its account set gone) is forgotten.
constexpr qint64 kForgetAfterMs = 10 * 60 * 1000;

}  // namespace

bool SettledFiles::Settled(qint32 accountSetId, qint32 rowId, const QStringList& paths, qint64 nowMs) {
    if (settleMs_ <= 0) return true;
    DropStale(nowMs);
    const QList<Stamp> stamps = StampsOf(paths);
    const QString key = QString::number(accountSetId) + u'/' + QString::number(rowId);
    auto it = sightings_.find(key);
    if (it == sightings_.end()) {
        if (ModifiedLongAgo(stamps)) return true;
        sightings_.insert(key, {stamps, nowMs, nowMs});
        return false;
    }
    it->lastSeenMs = nowMs;
    if (it->stamps != stamps) {
        it->stamps = stamps;
        it->sinceMs = nowMs;
        return false;
    }
    if (nowMs - it->sinceMs < settleMs_) return false;
    sightings_.erase(it);
    return true;
}

QList<SettledFiles::Stamp> SettledFiles::StampsOf(const QStringList& paths) {
    QList<Stamp> stamps;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        stamps.append({info.size(), info.lastModified().toMSecsSinceEpoch()});
    }
    return stamps;
}

// Measured against the wall clock, since that is what the file system stamps files with; a
// time in the future (a share whose clock runs ahead) never counts as long ago.
bool SettledFiles::ModifiedLongAgo(const QList<Stamp>& stamps) const {
    const qint64 wallNowMs = QDateTime::currentMSecsSinceEpoch();
    for (const Stamp& stamp : stamps)
        if (wallNowMs - stamp.modifiedMs < settleMs_) return false;
    return true;
}

void SettledFiles::DropStale(qint64 nowMs) {
    for (auto it = sightings_.begin(); it != sightings_.end();) {
        if (nowMs - it->lastSeenMs > kForgetAfterMs) {
            it = sightings_.erase(it);
        } else {
            ++it;
        }
    }
}
