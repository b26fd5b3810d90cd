/*
 * Looks up a row's files in the backup folder and decides by id whether its content is compared.
 */
#include "transfer/VerifyRow.h"

#include <QFileInfo>

#include "transfer/FileNames.h"

bool VerifyRow::AnyLocal() const {
    for (const LocalFile& file : variants)
        if (file.exists) return true;
    return false;
}

VerifyRow MakeVerifyRow(qint32 id, const QString& fileName, const QString& customName, const QString& remoteIds,
                        const QString& bakPath, bool compareContent) {
    VerifyRow row{id, fileName, customName, remoteIds, FileNames::UnsafeReason(fileName), {}, compareContent};
    // An unsafe name never reaches the disk; variants stays empty, so AnyLocal() is false.
    if (!row.unsafeReason.isEmpty()) return row;
    for (const QString& name : FileNames::Variants(fileName)) {
        LocalFile file{name, FileNames::LocalPath(bakPath, name)};
        const QFileInfo info(file.path);
        // A folder of that name does not count as the file.
        file.exists = info.isFile();
        file.size = file.exists ? info.size() : -1;
        row.variants.append(file);
    }
    return row;
}

bool InContentSample(qint32 id, int percent) {
    if (percent <= 0) return false;
    if (percent >= 100) return true;
    // Knuth's multiplicative hash spreads neighbouring ids over the hundred slots.
    const quint32 slot = (quint32(id) * 2654435761u) >> 16;
    // Id 1 gives slot 40503, remainder 3, so it is in from 4 percent upwards; a larger share keeps
    // the rows of a smaller one.
    return int(slot % 100) < percent;
}
