#pragma once

#include <QString>

// Location codes of the error records the windows write.
namespace UiLocationCode {
// Database dialog: Soft_ID could not be written, or a step of the connect worker failed.
inline const QString kDbDialog = QStringLiteral("Ui_10000");
// No notification area on this desktop: the main window stays shown.
inline const QString kTray = QStringLiteral("Ui_10001");
// Main window: an error of the exit sequence, or a worker that outlived the exit wait.
inline const QString kMainWindow = QStringLiteral("Ui_10002");
}  // namespace UiLocationCode
