#pragma once

#include <QString>

// Every record written under programFolder/folderName ("BakLog", "RestoreLog", ...),
// decoded and joined in file-name order (empty when there is none).
QString ReadLogText(const QString& programFolder, const QString& folderName);
// The same for programFolder/ErrorLog.
QString ReadErrorLogText(const QString& programFolder);
