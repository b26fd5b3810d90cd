/*
 * Finds the program and setup folders through optional one-line pointer files beside the
 * executable. A missing, unreadable or blank pointer falls back: to the executable's folder for
 * the program, to the program folder for the setup.
 */
#include "app/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

// The folder the pointer file names, or empty when there is no such file or it names nothing.
QString PointedFolder(const QString& executableFolder, const QString& pointerName) {
    QFile pointer(executableFolder + u'/' + pointerName);
    if (!pointer.open(QIODevice::ReadOnly)) return {};
    const QString named = QString::fromUtf8(pointer.readLine()).trimmed();
    if (named.isEmpty()) return {};
    // An absolute name stays as it is; "../data" beside /opt/app becomes /opt/data.
    return QDir::cleanPath(QDir(executableFolder).absoluteFilePath(named));
}

}  // namespace

QString ProgramFolderFor(const QString& executableFolder) {
    const QString pointed = PointedFolder(executableFolder, QStringLiteral("program-folder"));
    return pointed.isEmpty() ? executableFolder : pointed;
}

QString SetupFolderFor(const QString& executableFolder, const QString& programFolder) {
    const QString pointed = PointedFolder(executableFolder, QStringLiteral("setup-folder"));
    return pointed.isEmpty() ? programFolder : pointed;
}

QString SetupFolderOfProgram(const QString& programFolder) {
    // applicationDirPath needs the application object to exist already.
    return SetupFolderFor(QCoreApplication::applicationDirPath(), programFolder);
}
