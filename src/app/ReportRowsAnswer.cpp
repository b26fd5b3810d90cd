/*
 * Turns a report file into an answer holding its first lines and the number left out, so that a
 * long report stays within fixed limits of lines and characters.
 */
#include "app/ReportRowsAnswer.h"

#include <QFile>
#include <QJsonArray>
#include <QStringList>

namespace {

constexpr int kReportLines = 5000;
constexpr qsizetype kReportChars = 300 * 1024;

}  // namespace

ChannelAnswer ReportRowsAnswer(const QString& path, const QString& unreadableText) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return {false, unreadableText + path, {}};
    QStringList lines = QString::fromUtf8(file.readAll()).remove(QChar(0xFEFF)).split(u'\n', Qt::SkipEmptyParts);
    QJsonArray shown;
    qsizetype chars = 0;
    int omitted = 0;
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
        // Omitted lines count too, so once the limit is passed no shorter later line slips in:
        // what is shown is an unbroken beginning of the report.
        chars += line.size();
        if (shown.size() >= kReportLines || chars > kReportChars) {
            ++omitted;
            continue;
        }
        shown.append(line);
    }
    return {true, QString(), {{QStringLiteral("lines"), shown}, {QStringLiteral("omitted"), omitted}}};
}
