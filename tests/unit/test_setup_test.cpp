// The switch that runs the fault and integrity tests once more with other transfer settings:
// its keys are read as the program reads setup.ini and never cover what a fixture set itself.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/QtPrinters.h"
#include "support/SecretScopes.h"
#include "support/TestSetup.h"

namespace {

TEST(TestSetup, TheSwitchsKeysAreReadAsSetupIniReadsThem) {
    struct Case {
        const char* value;  // nullptr: unset
        int parallelFiles;
    };
    const Case cases[] = {
        {nullptr, SetupSettings{}.parallelFiles},
        {"", SetupSettings{}.parallelFiles},
        {"ParallelRows=4,ParallelFiles=3", 3},
        {" ParallelFiles = 2 ,", 2},
        {"ParallelFiles=64", 8},  // the program's own bound
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        const ScopedEnv env(kTestTransferVariable, c.value ? QByteArray(c.value) : QByteArray());
        EXPECT_EQ(TestSetupSettings().parallelFiles, c.parallelFiles);
    }
}

TEST(TestSetup, AFixturesOwnValueInItsSetupIniWins) {
    const ScopedEnv env(kTestTransferVariable, "ParallelRows=4,ParallelFiles=4");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const IniFile ini(dir.filePath(QStringLiteral("setup.ini")));
    ini.WriteString(QStringLiteral("transfer"), QStringLiteral("parallelfiles"), QStringLiteral("1"));

    AddTestTransferKeys(ini);

    EXPECT_EQ(ini.ReadString(QStringLiteral("Transfer"), QStringLiteral("ParallelFiles"), {}), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Transfer"), QStringLiteral("ParallelRows"), {}), QStringLiteral("4"));
    EXPECT_EQ(LoadSetupSettings(dir.path()).parallelFiles, 1);
}

TEST(TestSetup, AnEntryThatIsNotKeyEqualsValueFailsTheTest) {
    const ScopedEnv env(kTestTransferVariable, "ParallelFiles=2,ParallelRows");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(TestTransferKeys().size(), 1), "\"ParallelRows\" is not key=value");
}

}  // namespace
