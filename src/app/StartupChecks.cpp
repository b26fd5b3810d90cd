/*
 * Guards the start of the program with a check for another running copy, a check for the profile
 * database and a move of saved secrets. The two checks tell the user and return false, so ending
 * the program is left to the caller; the move returns nothing and sends a failure to the error
 * log.
 */
#include "app/StartupChecks.h"

#include "base/AppError.h"
#include "base/InfoBox.h"
#include "base/ProcessValues.h"
#include "config/SecretMove.h"
#include "config/SettingsFile.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"

#include <QFileInfo>

QString InstanceLockFolder(const QString& programFolder) { return programFolder + QStringLiteral("/lock"); }

bool CheckSingleInstance(const ProcessValues& values, InfoBox& box,
                         std::unique_ptr<platform::SingleInstanceToken>& holder) {
    // Skipping leaves holder as it was, so a true result does not by itself mean that a token is
    // held.
    if (ReadMoreSoft(values.programFolder) != 0) return true;
    holder = platform::AcquireSingleInstance(values.ApplicationTitle().toStdString(),
                                             InstanceLockFolder(values.programFolder).toStdString());
    if (!holder) {
        box.ShowInfo(QStringLiteral("软件已启动，不能重复启动！"));
        return false;
    }
    return true;
}

bool CheckDataFiles(const ProcessValues& values, InfoBox& box) {
    // QFileInfo::exists follows symbolic links, so a link counts only if its target exists.
    for (const QString& name : {QStringLiteral("srvdbcfg.mdb"), QStringLiteral("srvdbcfg.db")}) {
        if (QFileInfo::exists(values.programFolder + u'/' + name)) return true;
    }
    box.ShowInfo(QStringLiteral("映册助手数据库配置文件丢失！"));
    return false;
}

void MoveSecretsAtStart(const ProcessValues& values, const LogWriter& log) {
    // A missing config.ini also counts as not writable, and the move is then left out without a
    // log line.
    if (!QFileInfo(ConfigFilePath(values.programFolder)).isWritable()) return;
    try {
        MoveSecretsHere(values.programFolder, log);
    } catch (const std::exception& e) {
        log.WriteErrorLog(0, 0, -1, LocationCode::kSecretValue, QStringLiteral("已保护的值未能迁移：") + ErrorText(e));
    }
}
