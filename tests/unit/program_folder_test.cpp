/*
 * Checks how ProgramFolderFor chooses the program folder: the first line of a "program-folder"
 * file beside the executable names it, and without such a file, or with nothing on that line, it
 * is the executable's own folder.
 */
#include "app/ProgramFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace {

#ifdef _WIN32
// On Windows a path without a drive letter is not absolute, so the absolute cases need this prefix
// there.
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
        // The cases share one folder, so the file of the case before has to go; otherwise a case
        // without a file would read it.
        file.remove();
        if (c.file) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.file);
            file.close();
        }
        EXPECT_EQ(ProgramFolderFor(exe), c.expected);
    }
}

}  // namespace
