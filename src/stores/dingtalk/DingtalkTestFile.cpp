/*
 * Supplies the DingTalk wording to the shared VerificationFile code, with the backup flag choosing
 * between the texts for a backup and those for a restore.
 */
#include "stores/dingtalk/DingtalkTestFile.h"

#include "base/DateText.h"
#include "stores/VerificationFile.h"

namespace DingtalkTestFile {

QString FileName(bool backup) {
    return backup ? QStringLiteral("澄枫映册助手_备份_钉盘验证文件.txt")
                  : QStringLiteral("澄枫映册助手_恢复_钉盘验证文件.txt");
}

QByteArray Content(bool backup, const QString& customerName, const QString& timeText) {
    return VerificationFile::Content(
        customerName,
        backup ? QStringLiteral("这是一份来自澄枫映册助手测试，备份图文将上传到您的钉盘上。")
               : QStringLiteral("这是一份来自澄枫映册助手测试，恢复图文将上传到您的钉盘上。"),
        backup ? QStringLiteral("请注意当图文备份图文过大时可能会发送不成功，请手动上传到您的钉盘上！")
               : QStringLiteral("请注意当恢复的图文过大时可能会下载不成功，请手动下载！"),
        timeText);
}

QString Write(const QString& programFolder, bool backup, const QString& customerName) {
    // Name and content get the same flag, so they match. The time is read here, which leaves
    // Content dependent on its arguments alone.
    return VerificationFile::Write(programFolder, FileName(backup), Content(backup, customerName, DateText::Now()));
}

}  // namespace DingtalkTestFile
