#pragma once

#include <QByteArray>
#include <QString>

#include "transfer/StoreDriver.h"

// The generated text file that a store probe sends, one table row per store: the
// store's name in the file name ("百度网盘", "ftp服务器", "钉盘") and the place its lines
// send the user to ("网盘", "ftp服务器", "钉盘") are all that tell the files apart.
//
//   name:     "澄枫映册助手_备份_<name>验证文件.txt" (restore: "恢复")
//   content:  four lines, each ended by CR LF, in UTF-8 without byte-order mark:
//             "<customer>，您好："
//             "这是一份来自澄枫映册助手测试，备份图文将上传到您的<place>上。" (restore: "恢复")
//             backup:  "请注意当图文备份图文过大时可能会发送不成功，请手动上传到您的<place>上！"
//             restore: "请注意当恢复的图文过大时可能会下载不成功，请手动下载！"
//             the time it was written ("yyyy-mm-dd hh:mm:ss")
namespace ProbeFile {

QString FileName(StoreKind store, bool backup);
QByteArray Content(StoreKind store, bool backup, const QString& customerName, const QString& timeText);

// Writes the store's file into the program folder, replacing an older one, with the current
// local time; returns its full path. Throws AppError when it cannot be written.
QString Write(StoreKind store, const QString& programFolder, bool backup, const QString& customerName);

}  // namespace ProbeFile
