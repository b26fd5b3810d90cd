#include "restore/RestoreTarget.h"

#include <QDir>
#include <QFileInfo>

namespace RestoreTarget {

namespace {

// The nearest folder of the path that exists, resolved through its links, with the rest of
// the path after it: a folder yet to be made below a link is judged where the link leads.
QString Resolved(const QString& folder) {
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString rest;
    while (!path.isEmpty() && !QFileInfo(path).exists()) {
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash <= 0) break;
        rest.prepend(path.mid(slash));
        path.truncate(slash);
    }
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return QDir::cleanPath((canonical.isEmpty() ? path : canonical) + rest);
}

bool SameOrBelow(const QString& path, const QString& root) {
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    if (root.isEmpty()) return false;
    if (path.compare(root, cs) == 0) return true;
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    return path.startsWith(prefix, cs);
}

}  // namespace

QString Checked(const QString& folder, const ServiceSettings& settings, QString& why) {
    why.clear();
    if (folder.trimmed().isEmpty()) {
        why = QStringLiteral("没有选择找回到哪个文件夹！");
        return {};
    }
    const QString path = Resolved(folder);
    for (const QString& root : {settings.Bak_path, settings.Restore_path}) {
        if (root.trimmed().isEmpty()) continue;
        if (SameOrBelow(path, Resolved(root))) return path.endsWith(u'/') ? path : path + u'/';
    }
    why =
        QStringLiteral("只能找回到备份文件夹、恢复文件夹或它们下面的文件夹：%1").arg(QDir::toNativeSeparators(folder));
    return {};
}

}  // namespace RestoreTarget
