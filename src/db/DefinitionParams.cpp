/*
 * Value searches a parameter list, Flag and Number convert the text it finds, and
 * PoolSettings::FromParams reads the pool's settings through them with the struct's defaults as
 * fallbacks.
 */
#include "db/DefinitionParams.h"

namespace DefinitionParams {

QString Value(const QStringList& params, const QString& key, const QString& fallback) {
    QString found = fallback;
    for (const QString& param : params) {
        // Only the first "=" separates, so "Password=a=b" gives "a=b". The value keeps its spaces;
        // Flag and Number trim it themselves.
        const qsizetype equals = param.indexOf(u'=');
        if (equals < 0) continue;
        if (QStringView(param).left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            found = param.mid(equals + 1);
        }
    }
    return found;
}

bool Flag(const QStringList& params, const QString& key, bool fallback) {
    const QString text = Value(params, key).trimmed();
    if (text.isEmpty()) return fallback;
    // The fallback serves a missing or blank value only: "Pooled=off" is false even where the
    // fallback is true.
    return text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 ||
           text.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0 || text == QStringLiteral("1");
}

int Number(const QStringList& params, const QString& key, int fallback) {
    bool ok = false;
    const int value = Value(params, key).trimmed().toInt(&ok);
    // A missing, blank or malformed number such as "10s" gives the fallback.
    return ok ? value : fallback;
}

}  // namespace DefinitionParams

PoolSettings PoolSettings::FromParams(const QStringList& params) {
    PoolSettings settings;
    settings.cleanupTimeoutMs =
        DefinitionParams::Number(params, QStringLiteral("POOL_CleanupTimeout"), settings.cleanupTimeoutMs);
    settings.expireTimeoutMs =
        DefinitionParams::Number(params, QStringLiteral("POOL_ExpireTimeout"), settings.expireTimeoutMs);
    settings.maximumItems =
        DefinitionParams::Number(params, QStringLiteral("POOL_MaximumItems"), settings.maximumItems);
    settings.pooled = DefinitionParams::Flag(params, QStringLiteral("Pooled"), settings.pooled);
    return settings;
}
