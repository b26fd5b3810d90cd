#pragma once

#include <QList>
#include <QString>

#include "config/SettingName.h"

class LogWriter;

// Moving secrets into this process's scope. The secrets of config.ini that a logged-on user
// saved (in the user's own scope) cannot be opened by the service; that user's window opens
// them while it still can and hands them back in the clear, and the service protects them in
// its own scope. The service's side and the user's side are separate calls, so that they can
// run in two processes (the window asks over the channel) or in one (the desktop form at start).

// A protected value of config.ini that this process cannot open, as the file holds it.
struct LockedSecret {
    SettingName name;
    QString stored;
};

// A locked value opened by the user's side, in the clear.
struct OpenedSecret {
    SettingName name;
    QString stored;  // as listed: the service writes only while the file still holds it
    QString plain;
};

struct SecretMoveResult {
    SettingNames moved;   // now protected in this process's scope
    SettingNames retype;  // nobody here could open them: to be typed again (the file keeps them)
};

// The service's side: every protected value of config.ini, in any section, that this
// process's scope does not open.
QList<LockedSecret> ListLockedSecrets(const QString& programFolder);

// The user's side: the locked values that the user's own scope opens, in the clear.
QList<OpenedSecret> OpenWithUserScope(const QList<LockedSecret>& locked);

// The service's side: protects the opened values in this process's scope and writes them in one
// replacement of config.ini under its write lock. A value is taken only for a setting that was
// listed, and written only while the file still holds what was listed; every listed setting
// not moved is to be typed again and named in an error record. Throws AppError (nothing
// written) when a value cannot be protected or the file not written.
SecretMoveResult StoreMovedSecrets(const QString& programFolder, const QList<LockedSecret>& locked,
                                   const QList<OpenedSecret>& opened, const LogWriter& log);

// Both sides in this process: the desktop form's window at start, for a config.ini it can write.
SecretMoveResult MoveSecretsHere(const QString& programFolder, const LogWriter& log);

// "以下设置已无法读取，请重新输入：[Ftp_Cfg] F_password、…", or empty for none.
QString RetypeText(const SettingNames& settings);
