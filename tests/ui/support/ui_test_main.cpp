#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "ui/kit/Appearance.h"

// Widget tests run on the offscreen platform unless told otherwise, with their own
// configuration and runtime folders (secret keys, single-instance locks).
int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/runtime")).toLocal8Bit());
    // The single-instance lock is machine-wide: each test process has a machine of its own.
    QDir().mkpath(home.path() + QStringLiteral("/lock"));
    qputenv("YINGCE_LOCK_DIR", (home.path() + QStringLiteral("/lock")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Appearance::InstallFontFallbacks();
    QApplication::setFont(Appearance::WindowFont());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
