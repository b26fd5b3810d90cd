#pragma once

#include <QByteArray>
#include <QString>

// The generated file a verification of the DingTalk store sends to the storage folder.
namespace DingtalkTestFile {

// "澄枫映册助手_备份_钉盘验证文件.txt" (backup) or "澄枫映册助手_恢复_钉盘验证文件.txt".
QString FileName(bool backup);

// Four lines, each ended by CR LF, in UTF-8 without byte-order mark.
QByteArray Content(bool backup, const QString& customerName, const QString& timeText);

// Writes the file into the program folder, replacing an older one, with the current local
// time; returns its full path. Throws AppError when it cannot be written.
QString Write(const QString& programFolder, bool backup, const QString& customerName);

}  // namespace DingtalkTestFile
