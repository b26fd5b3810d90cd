/*
 * Reads the UTF-16 text logs of a folder into one string for tests to search.
 */
#include "support/ErrorLogText.h"

#include <QDir>
#include <QFile>

QString ReadLogText(const QString& programFolder, const QString& folderName) {
    const QDir folder(programFolder + u'/' + folderName);
    QString text;
    for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        // A file that cannot be opened is skipped without a sign.
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.readAll();
        text += QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    }
    // Joining several files could otherwise leave byte order marks in the middle of the text.
    text.remove(QChar(0xFEFF));
    return text;
}

QString ReadErrorLogText(const QString& programFolder) {
    return ReadLogText(programFolder, QStringLiteral("ErrorLog"));
}
