/*
 * Checks how small pointer files beside the executable choose the program folder and the setup
 * folder. The tests write "program-folder" and "setup-folder" into a temporary folder that plays
 * the executable's, then ask ProgramFolderFor() and SetupFolderFor(). The second function takes
 * the program folder as its fallback, so the first is normally called before it.
 */
#include "app/ProgramFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace {

#ifdef _WIN32
// An absolute path on Windows needs a drive. The macro is a literal so that the compiler can join
// it to the path that follows.
#define ROOT "C:"
#else
#define ROOT ""
#endif

// What a "program-folder" file beside the executable makes of the program folder.
TEST(ProgramFolder, NamedBesideTheExecutableOrTheExecutablesOwn) {
    QTemporaryDir dir;
    const QString exe = dir.path();
    struct Case {
        const char* name;
        std::optional<QByteArray> file;  // nullopt: no file
        QString expected;
    };
    // Only the first line is read, without the blanks around it and without a final slash. If that
    // line is empty the executable's folder is used, even when a second line names a path. A
    // relative path starts at the executable: from /tmp/x, "../data" gives /tmp/data.
    const Case cases[] = {
        {"no file", std::nullopt, exe},
        {"absolute", QByteArray(ROOT "/srv/映册数据\n"), QStringLiteral(ROOT "/srv/映册数据")},
        {"spaces and CR LF around it", QByteArray("  " ROOT "/var/lib/yingce-helper/ \r\n"),
         QStringLiteral(ROOT "/var/lib/yingce-helper")},
        {"only the first line counts", QByteArray(ROOT "/a\n/b\n"), QStringLiteral(ROOT "/a")},
        {"empty file", QByteArray(""), exe},
        {"blank first line", QByteArray("\n/b\n"), exe},
        {"relative to the executable", QByteArray("../data"), QDir::cleanPath(exe + QStringLiteral("/../data"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(exe + QStringLiteral("/program-folder"));
        // The folder is shared by all rows, so a file left by the row before would spoil the "no
        // file" case.
        file.remove();
        if (c.file) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.file);
            file.close();
        }
        EXPECT_EQ(ProgramFolderFor(exe), c.expected);
    }
}

// setup.ini lies where "setup-folder" says, else in the program folder whatever
// "program-folder" says: the two pointers are read apart.
TEST(ProgramFolder, SetupFolderNamedBesideTheExecutableOrTheProgramFolder) {
    QTemporaryDir dir;
    const QString exe = dir.path();
    const QString data = QStringLiteral(ROOT "/var/lib/yingce-helper");
    // Opening for writing empties the file, so a second call replaces the pointer. The file is
    // closed when the lambda returns, before the folder functions read it.
    auto write = [&exe](const char* name, const QByteArray& text) {
        QFile file(exe + u'/' + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write("program-folder", data.toUtf8());
    EXPECT_EQ(SetupFolderFor(exe, ProgramFolderFor(exe)), data) << "no setup-folder: the program folder";
    write("setup-folder", QByteArray(ROOT "/etc/opt/yingce-helper\n"));
    EXPECT_EQ(SetupFolderFor(exe, ProgramFolderFor(exe)), QStringLiteral(ROOT "/etc/opt/yingce-helper"));
    EXPECT_EQ(ProgramFolderFor(exe), data) << "the data folder stays where program-folder says";
    write("setup-folder", QByteArray("../etc"));
    // The relative pointer is resolved from the executable's folder, not from the program folder
    // passed beside it.
    EXPECT_EQ(SetupFolderFor(exe, data), QDir::cleanPath(exe + QStringLiteral("/../etc")));
    write("setup-folder", QByteArray("\n"));
    EXPECT_EQ(SetupFolderFor(exe, data), data) << "a blank pointer names nothing";
}

}  // namespace
