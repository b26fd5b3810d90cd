#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "config/SecretMove.h"

class ConnectionManager;

// The saved login's password (DBConfig's PWD in srvdbcfg.db) in the move of secrets into this
// process's scope (config/SecretMove.h): listed by the service's side as [DBConfig] PWD, opened
// by the user's side with OpenWithUserScope like the settings of config.ini, and stored here.
inline const SettingName kProfilePassword{QStringLiteral("DBConfig"), QStringLiteral("PWD")};

// The service's side: PWD of the saved login as stored, when this process's scope does not open
// it; nothing when it opens, is plain or no login is saved. Throws AppError with the driver's
// message.
std::optional<LockedSecret> LockedProfilePassword(ConnectionManager& pool, const QString& definitionName);

// The service's side: the opened password protected in this process's scope and written in
// one statement, only while the saved login still holds the listed text. True when written.
// Throws AppError when it cannot be protected (nothing written) or with the driver's message.
bool StoreMovedProfilePassword(ConnectionManager& pool, const QString& definitionName, const LockedSecret& locked,
                               const QList<OpenedSecret>& opened);
