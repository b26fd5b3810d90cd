// Autostart through the desktop entry of an XDG autostart folder: a temporary folder stands
// in for the system-wide one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/QtPrinters.h"
#include "system/Autostart.h"

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder of its
// own.
class AutostartTest : public ::testing::Test {
protected:
    // The folder, the entry's name and the program to start, in that order. EntryPath repeats the
    // name with its ending, so the two have to change together.
    AutostartEntry Entry(const QString& program = QStringLiteral("/opt/澄枫/bin/yingce")) const {
        return {folder.path(), QStringLiteral("澄枫映册助手1.5"), program};
    }
    QString EntryPath() const { return folder.filePath(QStringLiteral("澄枫映册助手1.5.desktop")); }
    // Gives an empty text when the file cannot be opened, which makes the content checks fail
    // instead of ending the test.
    QString EntryText() const {
        QFile file(EntryPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir folder;
};

TEST_F(AutostartTest, ToggleTwiceWritesThenRemovesAndTheCheckMarkFollows) {
    bool checked = false;
    EXPECT_EQ(Autostart::SetAutostart(Autostart::Mode::Query, Entry(), &checked), Autostart::Result::Queried);
    EXPECT_FALSE(checked);

    EXPECT_EQ(Autostart::SetAutostart(Autostart::Mode::Toggle, Entry(), &checked), Autostart::Result::Written);
    EXPECT_TRUE(checked);
    // The line breaks on both sides pin the whole line: a path without spaces stays unquoted, even
    // with Chinese characters in it.
    EXPECT_TRUE(EntryText().contains(QStringLiteral("\nExec=/opt/澄枫/bin/yingce -KivSrv 5000\n")))
        << EntryText().toStdString();
    EXPECT_TRUE(EntryText().startsWith(QStringLiteral("[Desktop Entry]\n")));
    // Cleared by hand, so that the true expected below can only come from the query.
    checked = false;
    EXPECT_EQ(Autostart::SetAutostart(Autostart::Mode::Query, Entry(), &checked), Autostart::Result::Queried);
    EXPECT_TRUE(checked);

    EXPECT_EQ(Autostart::SetAutostart(Autostart::Mode::Toggle, Entry(), &checked), Autostart::Result::Removed);
    EXPECT_FALSE(checked);
    EXPECT_FALSE(QFile::exists(EntryPath()));
    // Hidden files are listed too, so a leftover whose name begins with a dot would be noticed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no temporary left";

    EXPECT_EQ(Autostart::ResultText(Autostart::Result::Written), QStringLiteral("设置开机【启动】成功！"));
    EXPECT_EQ(Autostart::ResultText(Autostart::Result::Removed), QStringLiteral("设置开机【不启动】成功！"));
    EXPECT_EQ(Autostart::ResultText(Autostart::Result::Failed), QStringLiteral("设置失败！"));
}

TEST_F(AutostartTest, APathThatTheLauncherWouldSplitOrExpandIsQuoted) {
    bool checked = false;
    ASSERT_EQ(Autostart::SetAutostart(Autostart::Mode::Toggle, Entry(QStringLiteral("/opt/my app/$HOME/100%/yingce")),
                                      &checked),
              Autostart::Result::Written);
    // The space calls for the quotes, the dollar sign gets a backslash and 100% becomes 100%%,
    // because a single percent sign starts a field code in an Exec line. The arguments stay
    // outside the quotes.
    EXPECT_TRUE(EntryText().contains(QStringLiteral("\nExec=\"/opt/my app/\\$HOME/100%%/yingce\" -KivSrv 5000\n")))
        << EntryText().toStdString();
}

// Presence is decided by the file's name and not by its content: the Exec line here starts another
// program, yet the toggle removes the file instead of rewriting it.
TEST_F(AutostartTest, AnEntryWrittenByHandCountsAsPresentAndTheToggleRemovesIt) {
    QFile file(EntryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nExec=/somewhere/else\n");
    file.close();
    bool checked = false;
    EXPECT_EQ(Autostart::SetAutostart(Autostart::Mode::Query, Entry(), &checked), Autostart::Result::Queried);
    EXPECT_TRUE(checked);
    EXPECT_EQ(Autostart::SetAutostart(Autostart::Mode::Toggle, Entry(), &checked), Autostart::Result::Removed);
    EXPECT_FALSE(QFile::exists(EntryPath()));
}

TEST_F(AutostartTest, AMissingFolderIsNeverCreatedAndFailsKeepingTheCheckMark) {
    const AutostartEntry entry{folder.filePath(QStringLiteral("absent")), QStringLiteral("t"), QStringLiteral("/p")};
    // Both starting values are tried, since a call that wrote false on failure would go unnoticed
    // with false alone.
    for (const bool before : {false, true}) {
        bool checked = before;
        QString error;
        EXPECT_EQ(Autostart::SetAutostart(Autostart::Mode::Toggle, entry, &checked, &error), Autostart::Result::Failed);
        EXPECT_EQ(checked, before);
        EXPECT_FALSE(error.isEmpty());
        // A query fails as well when the folder is absent, rather than reporting that autostart is
        // off.
        EXPECT_EQ(Autostart::SetAutostart(Autostart::Mode::Query, entry, &checked), Autostart::Result::Failed);
        EXPECT_EQ(checked, before);
    }
    EXPECT_FALSE(QFile::exists(entry.place));
}

TEST_F(AutostartTest, AFolderWithoutWriteRightsFails) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder: the refusal cannot be shown as root";
    // Reading and entering stay allowed, so the entry can still be looked up and just its creation
    // is refused.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    bool checked = false;
    EXPECT_EQ(Autostart::SetAutostart(Autostart::Mode::Toggle, Entry(), &checked), Autostart::Result::Failed);
    EXPECT_FALSE(checked);
    // The write right is given back before QTemporaryDir clears the folder, since deleting
    // anything inside would need it.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
