#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "support/TestHome.h"
#include "ui/kit/Appearance.h"

// Widget tests run on the offscreen platform unless told otherwise, with their own
// configuration and runtime folders (secret keys, single-instance locks).
int main(int argc, char** argv) {
    QTemporaryDir home;
    UseTestHome(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Appearance::InstallFontFallbacks();
    QApplication::setFont(Appearance::WindowFont());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
