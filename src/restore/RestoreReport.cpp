/*
 * Builds a restore's CSV report under its part name and renames it only in Finish, so the final
 * name stands for a complete file. Open comes first and writes the header, Append then adds a line
 * per row, and Finish closes and renames. Header and rows share Write, and failures leave as
 * AppError.
 */
#include "restore/RestoreReport.h"

#include <QDir>
#include <QFileInfo>

#include "base/AppError.h"
#include "config/PrivateFiles.h"
#include "restore/RestoreRun.h"
#include "verify/VerifyReport.h"

void RestoreReport::Fail(const QString& what, const QString& why) const {
    // An empty reason falls back to the file's own error text, which is how Write and Finish
    // report a failed write or flush.
    throw AppError(
        QStringLiteral("无法%1找回报告%2：%3").arg(what, PartPath(), why.isEmpty() ? file_.errorString() : why));
}

void RestoreReport::Open() {
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // Made fresh once whatever stood under the name is gone (a link as itself, never followed).
    PrivateFiles::RemoveTree(PartPath());
    QString why;
    if (!PrivateFiles::OpenFresh(file_, PartPath(), QIODevice::WriteOnly, 0640, &why))
        Fail(QStringLiteral("创建"), why);
    file_.write("\xEF\xBB\xBF");
    Write({QStringLiteral("账套编号"), QStringLiteral("账套名称"), QStringLiteral("图文编号"),
           QStringLiteral("系统图文名称"), QStringLiteral("自定义图文名称"), QStringLiteral("备份日期"),
           QStringLiteral("结果"), QStringLiteral("来源"), QStringLiteral("找回的文件"), QStringLiteral("详细信息")});
}

void RestoreReport::Write(const QStringList& fields) {
    QStringList cells;
    for (const QString& field : fields) cells.append(VerifyReport::Field(field));
    const QByteArray bytes = (cells.join(u',') + QStringLiteral("\r\n")).toUtf8();
    // A short write counts as a failure too, so a cut-off line is not taken for a whole one.
    if (file_.write(bytes) != bytes.size()) Fail(QStringLiteral("写入"));
}

void RestoreReport::Append(const RowRestored& row) {
    const FoundRow& found = row.row;
    Write({QString::number(found.accountSet.id), found.accountSet.name, QString::number(found.record.id),
           found.record.fileName, found.record.customName,
           found.record.backedUpAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
           row.done ? QStringLiteral("已找回") : QStringLiteral("未找回"), row.fromName,
           row.files.join(QStringLiteral("；")), row.why});
}

void RestoreReport::Finish() {
    // Buffered bytes may reach the disk only here, so the flush is checked before the rename; a
    // full disk then leaves the final name untouched.
    if (!file_.flush()) Fail(QStringLiteral("写入"));
    file_.close();
    // Replaces an older report of the name, or a link there as itself.
    if (!PrivateFiles::ReplaceByRename(PartPath(), path_))
        throw AppError(QStringLiteral("无法把找回报告命名为%1！").arg(path_));
}
