#pragma once

#include <QString>

// Every error record written under programFolder/ErrorLog, decoded and joined in file-name
// order (empty when there is none).
QString ReadErrorLogText(const QString& programFolder);
