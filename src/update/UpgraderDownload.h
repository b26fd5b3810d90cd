#pragma once

#include <QString>
#include <functional>

#include "base/VerifiedProgram.h"
#include "net/HttpClient.h"

class LogWriter;
struct SetupSettings;

// Where the upgrader comes from and goes to.
struct UpgraderSource {
    QString downloadAddress;  // the upgrader; its detached signature (where used) is this + ".sig"
    QString programPath;      // final place in the program folder
    int runningRelease = 0;   // an upgrader of an older release is refused
};

namespace UpgraderDownload {

inline const QString kNoUpdateFile = QStringLiteral("暂无更新文件！");
inline const QString kFailed = QStringLiteral("网络错误或更新文件不存在！");

// The download client (NetHttp_UpdateVer): 5 s to connect, 600 s to answer.
HttpClientConfig DownloadConfig(const SetupSettings& setup);

// DownloadUpgrader. Removes an old upgrader and an old temporary file (a failed removal fails
// the download: a file that stays there is never taken for the new one), fetches the new one
// into a temporary name beside it, checks that it is the maker's release and not older than the
// running one (platform/signature_check.h), makes it executable and only then gives it its
// final name; *verified then describes the bytes that passed the check.
//
// Empty on success; "暂无更新文件！" for an empty answer; "网络错误或更新文件不存在！" followed
// by the error for a failed transfer or removal; "网络错误或更新文件不存在！" alone for a file
// that fails the check or a missing key (the reason goes to the error log). `cancelled`
// returning true (the user cancelled, the program exits) aborts the transfer at its next
// progress report and saves nothing. `progress` sees every report of the answer coming in.
QString Run(const UpgraderSource& source, const SetupSettings& setup, const LogWriter& log,
            const std::function<bool()>& cancelled, HttpProgress progress, VerifiedProgram* verified);

}  // namespace UpgraderDownload
