/*
 * Follows the pointer file to the program folder, falling back to the executable's own folder when
 * the file cannot be opened or its first line is blank.
 */
#include "app/ProgramFolder.h"

#include <QDir>
#include <QFile>

QString ProgramFolderFor(const QString& executableFolder) {
    QFile pointer(executableFolder + QStringLiteral("/program-folder"));
    if (!pointer.open(QIODevice::ReadOnly)) return executableFolder;
    const QString named = QString::fromUtf8(pointer.readLine()).trimmed();
    if (named.isEmpty()) return executableFolder;
    return QDir::cleanPath(QDir(executableFolder).absoluteFilePath(named));
}
