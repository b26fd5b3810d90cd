#include "db/SqlRun.h"

#include <QVariant>

#include "base/AppError.h"
#include "db/DbErrorText.h"

QSqlQuery RunSql(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = false;
    if (values.isEmpty()) {
        ok = query.exec(sql);
    } else {
        ok = query.prepare(sql);
        for (const QVariant& value : values) query.addBindValue(value);
        ok = ok && query.exec();
    }
    if (!ok) throw AppError(DbErrorText(query.lastError()));
    return query;
}
