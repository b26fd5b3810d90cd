#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "support/TestHome.h"

// Every test process gets its own configuration and runtime folders, so that secret keys
// and single-instance locks never touch the real user's.
int main(int argc, char** argv) {
    QTemporaryDir home;
    UseTestHome(home.path());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
