/*
 * Loads and stores the saved login in the first row of DBConfig, over pooled connections of the
 * given definition. Reading finds the columns by name and opens the stored password with
 * ReadSecretText, passing on whether it was unreadable. Saving goes the other way: it protects the
 * password, then inserts or updates a single row.
 */
#include "db/ProfileDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "base/AppError.h"
#include "config/SecretText.h"
#include "db/ConnectionManager.h"
#include "db/SqlRun.h"

namespace {

// A null text would be stored as NULL; the row keeps empty texts instead.
QVariant Text(const QString& text) { return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text); }

// A column the table lacks raises an error that names it, so it cannot be mistaken for an empty
// setting. A NULL in an existing column reads as empty text.
QString Field(const QSqlQuery& query, const QString& name) {
    const int index = query.record().indexOf(name);
    if (index < 0) throw AppError(QStringLiteral("DBConfig: Field '%1' not found").arg(name));
    return query.value(index).toString();
}

}  // namespace

std::optional<SavedConnection> ReadSavedConnection(ConnectionManager& pool, const QString& definitionName,
                                                   const LogWriter& log) {
    PooledConnection connection(pool, definitionName);
    QSqlQuery query = RunSql(connection.Database(), QStringLiteral("select * from DBConfig"));
    if (!query.next()) return std::nullopt;
    SavedConnection saved;
    saved.server = Field(query, QStringLiteral("Srv"));
    saved.database = Field(query, QStringLiteral("DB"));
    saved.user = Field(query, QStringLiteral("User"));
    const SecretRead password =
        ReadSecretText(Field(query, QStringLiteral("PWD")), &log, QStringLiteral("DBConfig.PWD"));
    saved.password = password.value;
    saved.passwordUnreadable = password.unreadable;
    return saved;
}

void SaveConnection(ConnectionManager& pool, const QString& definitionName, const SavedConnection& saved) {
    // Done before a connection is taken or a statement runs: if protecting throws, the stored row
    // is untouched.
    const QString protectedPassword = ProtectSecret(saved.password);
    PooledConnection connection(pool, definitionName);
    const QSqlDatabase db = connection.Database();
    // The order follows the placeholders Srv, DB, User and PWD in both statements; the update adds
    // the row id as its fifth value.
    const QVariantList values{Text(saved.server), Text(saved.database), Text(saved.user), Text(protectedPassword)};
    // "The first row" is the first one "select * from DBConfig" returns: SQLite's table order.
    QSqlQuery first = RunSql(db, QStringLiteral("select rowid from DBConfig limit 1"));
    if (!first.next()) {
        RunSql(db, QStringLiteral("insert into DBConfig (Srv,DB,\"User\",PWD) values (?,?,?,?)"), values);
        return;
    }
    const QVariant rowId = first.value(0);
    // The row id is copied out first, because finish() lets the result go. Ending the select
    // leaves no open read on the table when the update runs.
    first.finish();
    RunSql(db, QStringLiteral("update DBConfig set Srv=?,DB=?,\"User\"=?,PWD=? where rowid=?"),
           values + QVariantList{rowId});
}
