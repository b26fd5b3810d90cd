/*
 * Derives the prefixed variants of a picture name and refuses names that could lead out of the
 * folder they are joined to; an empty reason means accepted.
 */
#include "service/FileNames.h"

#include <QDir>
#include <QFileInfo>

namespace FileNames {

namespace {

bool IsControl(QChar ch) {
    return ch.unicode() < 0x20 || ch.unicode() == 0x7F || ch.category() == QChar::Other_Control;
}

bool HasDrive(const QString& name) { return name.size() >= 2 && name.at(1) == u':' && name.at(0).isLetter(); }

}  // namespace

QStringList Variants(const QString& fileName) {
    return {fileName, QStringLiteral("l_") + fileName, QStringLiteral("s_") + fileName,
            QStringLiteral("m_") + fileName};
}

QString UnsafeReason(const QString& fileName) {
    if (fileName.isEmpty()) return QStringLiteral("图文名称为空");
    for (const QChar ch : fileName) {
        if (IsControl(ch)) return QStringLiteral("图文名称含有控制字符");
    }
    if (QDir::isAbsolutePath(fileName) || fileName.contains(u'/') || fileName.contains(u'\\')) {
        return QStringLiteral("图文名称含有路径分隔符");
    }
    // Catches "C:a.jpg", which has no separator and is relative to the drive's current folder.
    if (HasDrive(fileName)) return QStringLiteral("图文名称含有盘符");
    // Matches anywhere in the name, so "a..jpg" is refused too.
    if (fileName.contains(QStringLiteral(".."))) return QStringLiteral("图文名称含有“..”");
    return {};
}

// Adds no separator: folder has to end with one.
QString LocalPath(const QString& folder, const QString& fileName) { return folder + fileName; }

QString NamePart(const QString& path) { return QFileInfo(path).fileName(); }

}  // namespace FileNames
