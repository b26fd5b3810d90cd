/*
 * Builds the names one upload attempt uses on the server and holds the list of attempts still to
 * be tidied. A random mark drawn once per process and a running counter keep attempts apart, while
 * the shared suffix lets such names be recognised later. Taking entries out of the list also
 * removes them, so a caller that still cannot tidy one has to add it back.
 */
#include "stores/ftp/FtpUploadNames.h"

#include <QRandomGenerator>
#include <atomic>

namespace {

// Random rather than the process id: copies on two computers may share a process id.
QString ProcessMark() {
    static const QString mark = QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, u'0');
    return mark;
}

std::atomic<quint64> attempts{0};

}  // namespace

bool IsFtpTemporaryName(const QString& name) { return name.endsWith(kFtpTemporarySuffix, Qt::CaseInsensitive); }

FtpUploadNames FtpUploadNames::For(const QString& finalName) {
    // fetch_add returns the value before the addition, so the first attempt is 1; a.jpg then
    // travels as a.jpg.<mark>-1.yctmp.
    const QString attempt = u'.' + ProcessMark() + u'-' + QString::number(attempts.fetch_add(1) + 1);
    return {finalName, finalName + attempt + kFtpTemporarySuffix,
            finalName + attempt + QStringLiteral(".old") + kFtpTemporarySuffix};
}

void FtpLeftovers::Add(FtpLeftover leftover) {
    items_.append(std::move(leftover));
    while (items_.size() > kMax) items_.removeFirst();
}

QList<FtpLeftover> FtpLeftovers::TakeIn(const QString& folder) {
    QList<FtpLeftover> taken;
    for (auto it = items_.begin(); it != items_.end();) {
        if (it->folder != folder) {
            ++it;
            continue;
        }
        taken.append(std::move(*it));
        // erase already returns the entry after the removed one, so this branch must not advance
        // the iterator as well.
        it = items_.erase(it);
    }
    return taken;
}
