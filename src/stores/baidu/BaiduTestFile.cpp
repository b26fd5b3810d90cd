/*
 * Composes a short UTF-8 note in a backup or a restore wording and saves it in a given folder,
 * returning the path. One flag picks both the name and the text, so the two agree.
 */
#include "stores/baidu/BaiduTestFile.h"

#include <QDir>
#include <QSaveFile>

#include "app/AppError.h"
#include "app/DateText.h"

namespace BaiduTestFile {

QString FileName(bool backup) {
    return backup ? QStringLiteral("澄枫映册助手_备份_百度网盘验证文件.txt")
                  : QStringLiteral("澄枫映册助手_恢复_百度网盘验证文件.txt");
}

QByteArray Content(bool backup, const QString& customerName, const QString& timeText) {
    const QString lines[] = {
        customerName + QStringLiteral("，您好："),
        backup ? QStringLiteral("这是一份来自澄枫映册助手测试，备份图文将上传到您的网盘上。")
               : QStringLiteral("这是一份来自澄枫映册助手测试，恢复图文将上传到您的网盘上。"),
        backup ? QStringLiteral("请注意当图文备份图文过大时可能会发送不成功，请手动上传到您的网盘上！")
               : QStringLiteral("请注意当恢复的图文过大时可能会下载不成功，请手动下载！"),
        timeText,
    };
    QByteArray content;
    // The line break follows the last line too, so the file ends in CR LF.
    for (const QString& line : lines) content += line.toUtf8() + "\r\n";
    return content;
}

QString Write(const QString& programFolder, bool backup, const QString& customerName) {
    const QString path = QDir(programFolder).filePath(FileName(backup));
    QSaveFile file(path);
    const QByteArray content = Content(backup, customerName, DateText::Now());
    // The order matters: commit, which puts the file under its final name, is reached only after a
    // full write, so a failure leaves an earlier file there untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw AppError(QStringLiteral("无法写入验证文件%1：%2").arg(path, file.errorString()));
    return path;
}

}  // namespace BaiduTestFile
