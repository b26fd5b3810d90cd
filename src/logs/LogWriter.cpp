#include "logs/LogWriter.h"

#include "base/DateText.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <mutex>

LogWriter::LogWriter(QString programFolder, NowFunction now)
    : programFolder_(std::move(programFolder)), now_(std::move(now)) {}

QDateTime LogWriter::Now() const { return now_ ? now_() : QDateTime::currentDateTime(); }

QString LogWriter::ErrorRecord(const QDateTime& at, int a, int accountSetId, int c, const QString& locationCode,
                               const QString& message) {
    return u'[' + DateText::DateTime(at) + QStringLiteral("] [") + locationCode + QStringLiteral("] [") +
           QString::number(a) + u'_' + QString::number(accountSetId) + u'_' + QString::number(c) +
           QStringLiteral("] ") + message + QStringLiteral("\r\n");
}

void LogWriter::WriteTextLog(const QString& record, const QString& folderName) const noexcept {
    try {
        Append(folderName, record);
    } catch (...) {
        // A log record that cannot be written is lost; the caller goes on.
    }
}

void LogWriter::WriteErrorLog(int a, int accountSetId, int c, const QString& locationCode,
                              const QString& message) const noexcept {
    try {
        Append(QStringLiteral("ErrorLog"), ErrorRecord(Now(), a, accountSetId, c, locationCode, message));
    } catch (...) {
    }
}

namespace {

// One append at a time in the process: on Windows a file opened for appending through QFile
// writes at the end it saw when it looked, not atomically at the end, so two threads writing
// at once could overwrite each other's record.
std::mutex& AppendMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void LogWriter::Append(const QString& folderName, const QString& record) const {
    // Over-long records are cut rather than dropped: the start says what happened. The cut
    // record still ends with CR LF, so the next record starts on a line of its own.
    const QString text = record.size() > kMaxUnits ? record.left(kMaxUnits - 2) + QStringLiteral("\r\n") : record;
    const QString folder = QDir::cleanPath(programFolder_ + u'/' + folderName);
    if (!QDir().mkpath(folder)) return;
    const QString path = folder + u'/' + DateText::Date(Now().date()) + QStringLiteral(".txt");
    if (path.size() > kMaxUnits) return;
    const std::lock_guard lock(AppendMutex());
    // Never through a link: a link planted under the day's name would take the records elsewhere.
    // A link there goes as itself, and the day's file is made anew.
    QFile file;
    int fd = platform::OpenForAppend(path.toStdString(), 0640, nullptr);
    if (fd < 0 && QFileInfo(path).isSymLink() && QFile::remove(path))
        fd = platform::OpenForAppend(path.toStdString(), 0640, nullptr);
    if (fd < 0 || !file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) return;
    // Every record starts with its own byte-order mark; the encoder writes none itself and
    // passes lone surrogates through unchanged.
    QStringEncoder utf16(QStringConverter::Utf16LE);
    file.write(QByteArray("\xFF\xFE", 2) + QByteArray(utf16.encode(text)));
}
