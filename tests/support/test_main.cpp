#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

// Every test process gets its own configuration and runtime folders, so that secret keys
// and single-instance locks never touch the real user's.
int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/runtime")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
