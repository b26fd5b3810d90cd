/*
 * Redirects three environment variables into one folder for the whole process; only the lock
 * folder is created here.
 */
#include "support/TestHome.h"

#include <QDir>

void UseTestHome(const QString& folder) {
    qputenv("XDG_CONFIG_HOME", (folder + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (folder + QStringLiteral("/runtime")).toLocal8Bit());
    QDir().mkpath(folder + QStringLiteral("/lock"));
    qputenv("YINGCE_LOCK_DIR", (folder + QStringLiteral("/lock")).toLocal8Bit());
}
