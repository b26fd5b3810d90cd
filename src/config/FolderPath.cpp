/*
 * Completes a folder text with its last separator. The kind that occurs last in the text wins, so
 * "D:/a\b" gets a backslash.
 */
#include "config/FolderPath.h"

#include <QDir>

namespace FolderPath {

QString WithSeparator(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder;
    const qsizetype backslash = folder.lastIndexOf(u'\\');
    const qsizetype slash = folder.lastIndexOf(u'/');
    if (backslash < 0 && slash < 0) return folder + QDir::separator();
    return folder + (backslash > slash ? u'\\' : u'/');
}

}  // namespace FolderPath
