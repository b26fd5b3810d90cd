#pragma once

#include <QString>
#include <QStringList>

// Reading the ordered "Key=Value" parameter lists of connection definitions. Keys compare
// without regard to case; a key given twice counts with its last value.
namespace DefinitionParams {

QString Value(const QStringList& params, const QString& key, const QString& fallback = {});
bool Flag(const QStringList& params, const QString& key, bool fallback);
int Number(const QStringList& params, const QString& key, int fallback);

}  // namespace DefinitionParams

// The pool parameters every definition ends with.
struct PoolSettings {
    int cleanupTimeoutMs = 36000;
    int expireTimeoutMs = 600000;
    int maximumItems = 1000;
    bool pooled = true;

    static PoolSettings FromParams(const QStringList& params);
};
