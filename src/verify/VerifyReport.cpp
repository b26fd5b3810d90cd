#include "verify/VerifyReport.h"

#include <QDir>
#include <QFileInfo>

#include "base/AppError.h"
#include "config/PrivateFiles.h"

VerifyReport::VerifyReport(QString path, QStringList storeNames)
    : path_(std::move(path)), storeNames_(std::move(storeNames)) {}

// A spreadsheet takes a cell that begins with one of these for a formula (a tab or carriage
// return before one is skipped by some), and a control character, from a name the business
// database holds, can split a line or hide what follows: the one gets a quote before it,
// the other is shown as U+FFFD.
QString VerifyReport::Field(const QString& text) {
    QString field = text;
    if (!field.isEmpty() && QStringLiteral("=+-@\t\r").contains(field.front())) field.prepend(QLatin1Char('\''));
    for (QChar& c : field)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QChar::ReplacementCharacter;
    const bool quote = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
                       field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'));
    if (!quote) return field;
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

void VerifyReport::Fail(const QString& what, const QString& why) const {
    throw AppError(
        QStringLiteral("无法%1校验报告%2：%3").arg(what, PartPath(), why.isEmpty() ? file_.errorString() : why));
}

void VerifyReport::Open(qint64 keepBytes) {
    QDir().mkpath(QFileInfo(path_).absolutePath());
    file_.setFileName(PartPath());
    // Never through a link: the partial report goes on only in a plain file of that name, and
    // a new one is made fresh once whatever stood there is gone (a link as itself).
    if (keepBytes >= 0 && file_.exists() && file_.size() >= keepBytes) {
        QString why;
        if (!PrivateFiles::OpenPlain(file_, PartPath(), QIODevice::ReadWrite, &why) || !file_.resize(keepBytes) ||
            !file_.seek(keepBytes))
            Fail(QStringLiteral("续写"), why);
        return;
    }
    PrivateFiles::RemoveTree(PartPath());
    QString why;
    if (!PrivateFiles::OpenFresh(file_, PartPath(), QIODevice::WriteOnly, 0640, &why))
        Fail(QStringLiteral("创建"), why);
    file_.write("\xEF\xBB\xBF");
    QStringList header{QStringLiteral("账套编号"), QStringLiteral("账套名称"), QStringLiteral("图文编号"),
                       QStringLiteral("系统图文名称"), QStringLiteral("自定义图文名称")};
    header += storeNames_;
    header.append(QStringLiteral("详细信息"));
    Write(header.join(QLatin1Char(',')));
}

void VerifyReport::Write(const QString& line) {
    const QByteArray bytes = (line + QStringLiteral("\r\n")).toUtf8();
    // The length is compared in UTF-8 bytes, since a Chinese character takes more than one.
    if (file_.write(bytes) != bytes.size()) Fail(QStringLiteral("写入"));
}

void VerifyReport::Append(const ReportLine& line) {
    QStringList fields{QString::number(line.accountSetId), Field(line.accountSetName), QString::number(line.rowId),
                       Field(line.fileName), Field(line.customName)};
    // The states must match storeNames_ in number and order, or the details slide under the wrong
    // heading.
    for (const QString& state : line.states) fields.append(Field(state));
    fields.append(Field(line.details));
    Write(fields.join(QLatin1Char(',')));
}

qint64 VerifyReport::Flush() {
    if (!file_.flush()) Fail(QStringLiteral("写入"));
    return file_.size();
}

void VerifyReport::Finish() {
    Flush();
    file_.close();
    // Replaces an older report of the name, or a link there as itself.
    if (!PrivateFiles::ReplaceByRename(PartPath(), path_))
        throw AppError(QStringLiteral("无法把校验报告命名为%1！").arg(path_));
}
