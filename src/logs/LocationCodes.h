#pragma once

#include <QString>

// Second field of an error record: where in the program the error was caught.
namespace LocationCode {
inline const QString kStatusEntry = QStringLiteral("Lv_10000");
inline const QString kRecordOutcome = QStringLiteral("F_10000");
inline const QString kHttpGet = QStringLiteral("F_10001");       // Baidu GET, DingTalk token request
inline const QString kTokenRequest = QStringLiteral("F_10002");  // Baidu token, DingTalk token age
inline const QString kTokenAge = QStringLiteral("F_10003");      // Baidu token age, DingTalk store run
inline const QString kBaiduStore = QStringLiteral("F_10004");
inline const QString kUploadFile = QStringLiteral("F_10005");  // Baidu and DingTalk upload of one file
inline const QString kBaiduDownload = QStringLiteral("F_10006");
inline const QString kFtpFileCheck = QStringLiteral("F_10007");
inline const QString kFtpStore = QStringLiteral("F_10008");
inline const QString kFtpUpload = QStringLiteral("F_10009");
inline const QString kFtpDownload = QStringLiteral("F_10010");
inline const QString kDingtalkUnionId = QStringLiteral("F_10012");
inline const QString kDingtalkSpaceList = QStringLiteral("F_10013");
inline const QString kDingtalkSpaceCreate = QStringLiteral("F_10014");
inline const QString kDingtalkFolderCreate = QStringLiteral("F_10015");
inline const QString kDingtalkUploadInit = QStringLiteral("F_10016");
inline const QString kDingtalkUploadQuery = QStringLiteral("F_10017");
inline const QString kDingtalkDownload = QStringLiteral("Dtk_10000");  // DingTalk folder listing and download
inline const QString kVersionCheck = QStringLiteral("geturlinfo_10002");
inline const QString kSecretValue = QStringLiteral("Cfg_10000");     // a protected value that does not open
inline const QString kServiceStart = QStringLiteral("Srv_10000");    // an enabled store without a driver
inline const QString kUnsafeFileName = QStringLiteral("Srv_10001");  // a file name of aa_picfile that is refused
inline const QString kServiceWorker = QStringLiteral("Srv_10002");   // an error escaping the worker or a sequence
inline const QString kWorkFolder = QStringLiteral("Srv_10003");      // the backup or restore folder is away
inline const QString kLocalDisk = QStringLiteral("Srv_10004");       // a local file cannot be read or written
inline const QString kServiceRole = QStringLiteral("Srv_10005");  // the service without a window: login, status, stop
inline const QString kBandwidthTimetable = QStringLiteral("Srv_10007");  // a bandwidth timetable that does not parse
// Database dialog: Soft_ID could not be written, or a step of the connect worker failed.
inline const QString kDbDialog = QStringLiteral("Ui_10000");
// No notification area on this desktop: the main window stays shown.
inline const QString kTray = QStringLiteral("Ui_10001");
// Main window: an error of the exit sequence, or a worker that outlived the exit wait.
inline const QString kMainWindow = QStringLiteral("Ui_10002");
// System commands: the clock refresh, the autostart toggle.
inline const QString kClockRefresh = QStringLiteral("Sys_10000");
inline const QString kAutostart = QStringLiteral("Sys_10001");
// Online update: the upgrader's download or its signature check failed.
inline const QString kUpgraderDownload = QStringLiteral("Upd_10000");
}  // namespace LocationCode
