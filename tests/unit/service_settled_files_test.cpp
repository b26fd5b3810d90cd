#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "service/SettledFiles.h"
#include "support/ByteFiles.h"

namespace {

class SettledFilesTest : public ::testing::Test {
protected:
    QString Write(const QString& name, qint64 size, qint64 modifiedSecondsAgo) {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(WriteFileBytes(path, PatternBytes(size)));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-modifiedSecondsAgo),
                                     QFileDevice::FileModificationTime));
        return path;
    }

    QTemporaryDir dir_;
};

// Files last written longer ago than the settle time are taken at first sight; files written
// just now, or stamped in the future by a share whose clock runs ahead, wait until they have
// been seen unchanged for the settle time; 0 switches the wait off.
TEST_F(SettledFilesTest, FirstSightTakesOnlyFilesWrittenLongerAgoThanTheSettleTime) {
    struct Case {
        const char* name;
        int settleSeconds;
        qint64 modifiedSecondsAgo;
        bool settledAtOnce;
    };
    const Case cases[] = {
        {"written an hour ago", 3, 3600, true},
        {"written just now", 3, 0, false},
        {"stamped in the future", 3, -3600, false},
        {"written just now, wait off", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettledFiles settled(c.settleSeconds);
        const QString path = Write(QStringLiteral("a.jpg"), 100, c.modifiedSecondsAgo);
        EXPECT_EQ(settled.Settled(3, 1, {path}, 10'000), c.settledAtOnce);
        if (c.settledAtOnce) continue;
        EXPECT_FALSE(settled.Settled(3, 1, {path}, 12'999));
        EXPECT_TRUE(settled.Settled(3, 1, {path}, 13'000));
    }
}

// A file that grows, or a variant that appears, starts the wait again; another row's files
// are watched on their own.
TEST_F(SettledFilesTest, AChangeStartsTheWaitAgain) {
    SettledFiles settled(3);
    const QString main = Write(QStringLiteral("a.jpg"), 100, 0);
    EXPECT_FALSE(settled.Settled(3, 1, {main}, 10'000));
    Write(QStringLiteral("a.jpg"), 200, 0);
    EXPECT_FALSE(settled.Settled(3, 1, {main}, 12'000));
    EXPECT_FALSE(settled.Settled(3, 1, {main}, 14'999));
    const QString variant = Write(QStringLiteral("l_a.jpg"), 50, 0);
    EXPECT_FALSE(settled.Settled(3, 1, {main, variant}, 15'000));
    EXPECT_FALSE(settled.Settled(4, 1, {main, variant}, 17'000));  // same id, other account set
    EXPECT_TRUE(settled.Settled(3, 1, {main, variant}, 18'000));
    EXPECT_TRUE(settled.Settled(4, 1, {main, variant}, 20'000));
}

}  // namespace
