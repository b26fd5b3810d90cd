/*
 * Moves the saved login's password to a new protection in two steps. LockedProfilePassword hands
 * out the stored text that does not open here; StoreMovedProfilePassword later looks for the
 * opened entry with that same text, protects its plain value and writes it. The stored text ties
 * the steps together, so a password saved in between is not overwritten.
 */
#include "db/ProfilePasswordMove.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

#include "config/SecretText.h"
#include "db/ConnectionManager.h"
#include "db/SqlRun.h"

std::optional<LockedSecret> LockedProfilePassword(ConnectionManager& pool, const QString& definitionName) {
    PooledConnection connection(pool, definitionName);
    QSqlQuery query = RunSql(connection.Database(), QStringLiteral("select PWD from DBConfig limit 1"));
    if (!query.next()) return std::nullopt;
    const QString stored = query.value(0).toString();
    if (!IsUnreadableSecret(stored)) return std::nullopt;
    return LockedSecret{kProfilePassword, stored};
}

bool StoreMovedProfilePassword(ConnectionManager& pool, const QString& definitionName, const LockedSecret& locked,
                               const QList<OpenedSecret>& opened) {
    // An entry must match in both setting name and stored text. Without a match nothing is
    // written.
    const auto entry = std::find_if(opened.cbegin(), opened.cend(), [&](const OpenedSecret& o) {
        return locked.name == kProfilePassword && o.name == kProfilePassword && o.stored == locked.stored;
    });
    if (entry == opened.cend()) return false;
    const QString protectedPassword = ProtectSecret(entry->plain);
    PooledConnection connection(pool, definitionName);
    // "The first row" is the one "select * from DBConfig" returns first, as the saved login's.
    const QSqlQuery update =
        RunSql(connection.Database(),
               QStringLiteral("update DBConfig set PWD=? where rowid=(select rowid from DBConfig limit 1) and PWD=?"),
               {protectedPassword, locked.stored});
    // No row is affected when DBConfig is empty or its first PWD has changed since it was listed.
    return update.numRowsAffected() == 1;
}
