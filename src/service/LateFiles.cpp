#include "service/LateFiles.h"

#include <QDateTime>
#include <QFileInfo>

#include "transfer/FileNames.h"

LateFiles::LateFiles(QString folder, const QString& fileName, int settleSeconds)
    : folder_(std::move(folder)), variants_(FileNames::Variants(fileName)), settleMs_(qint64(settleSeconds) * 1000) {}

void LateFiles::Note(const QStringList& names) {
    for (const QString& name : names) noted_.insert(name, StampOf(name));
}

LateFiles::Look LateFiles::LookAgain() const {
    Look look;
    for (const QString& name : variants_) {
        const Stamp now = StampOf(name);
        if (now.size < 0) continue;  // not there (a file sent and then removed keeps its copy)
        const auto noted = noted_.constFind(name);
        if (noted != noted_.constEnd()) {
            look.changing = look.changing || !(*noted == now);
        } else if (WrittenRecently(now)) {
            look.changing = true;
        } else {
            look.added.append(name);
        }
    }
    return look;
}

LateFiles::Stamp LateFiles::StampOf(const QString& name) const {
    const QFileInfo info(FileNames::LocalPath(folder_, name));
    if (!info.isFile()) return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

// Measured against the wall clock, since that is what the file system stamps files with; a
// time in the future (a share whose clock runs ahead) counts as recent.
bool LateFiles::WrittenRecently(const Stamp& stamp) const {
    if (settleMs_ <= 0) return false;
    return QDateTime::currentMSecsSinceEpoch() - stamp.modifiedMs < settleMs_;
}
