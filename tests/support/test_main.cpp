#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

// Every test process gets its own configuration and runtime folders, so that secret keys
// and single-instance locks never touch the real user's.
int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/runtime")).toLocal8Bit());
    // The single-instance lock is machine-wide: each test process has a machine of its own.
    QDir().mkpath(home.path() + QStringLiteral("/lock"));
    qputenv("YINGCE_LOCK_DIR", (home.path() + QStringLiteral("/lock")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
