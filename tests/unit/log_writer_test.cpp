/*
 * Checks the bytes and file names LogWriter produces, with a clock function passed in so that
 * dates are fixed. A record goes to a folder named for its kind, in a file named for the day, and
 * is appended as UTF-16 with a byte-order mark of its own. The tests cover the layout of error
 * records, the change of day, a folder that cannot be made, and the cut of over-long records.
 */
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Expected bytes of one record: the mark, then each UTF-16 unit with its low byte first. Joining
// two results gives the content of a file with two records.
QByteArray Utf16Record(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar ch : text) {
        bytes.append(static_cast<char>(ch.unicode() & 0xFF));
        bytes.append(static_cast<char>(ch.unicode() >> 8));
    }
    return bytes;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Sets both the file name, 2025-06-15.txt, and the time stamp inside error records.
const QDateTime kAt(QDate(2025, 6, 15), QTime(7, 24, 0));

}  // namespace

TEST(LogWriter, TwoRecordsInANewFileEachCarryTheirByteOrderMark) {
    QTemporaryDir dir;
    LogWriter log(dir.path(), [] { return kAt; });
    const QString first = QStringLiteral("状态：成功[1]\t类别：备份\r\n");
    const QString second = QStringLiteral("状态：停止[2]\t类别：备份\r\n");
    log.WriteTextLog(first, QStringLiteral("BakLog"));
    log.WriteTextLog(second, QStringLiteral("BakLog"));
    EXPECT_EQ(ReadAll(dir.path() + QStringLiteral("/BakLog/2025-06-15.txt")), Utf16Record(first) + Utf16Record(second));
}

TEST(LogWriter, ErrorRecordHasTheFixedLayout) {
    QTemporaryDir dir;
    LogWriter log(dir.path(), [] { return kAt; });
    // The three numbers become [0_7_-1] and the location code becomes [F_10008]. The text is
    // passed without a line break; the writer adds the CR LF.
    log.WriteErrorLog(0, 7, -1, LocationCode::kFtpStore, QStringLiteral("Socket Error # 10054"));
    const QString expected = QStringLiteral("[2025-06-15 07:24:00] [F_10008] [0_7_-1] Socket Error # 10054\r\n");
    EXPECT_EQ(ReadAll(dir.path() + QStringLiteral("/ErrorLog/2025-06-15.txt")), Utf16Record(expected));
}

TEST(LogWriter, FirstRecordAfterMidnightOpensTheNewDaysFile) {
    QTemporaryDir dir;
    QDateTime now(QDate(2025, 6, 15), QTime(23, 59, 59));
    // The clock captures now by reference, so the assignment between the two records moves the
    // same LogWriter past midnight.
    LogWriter log(dir.path(), [&now] { return now; });
    log.WriteErrorLog(0, 1, -1, LocationCode::kRecordOutcome, QStringLiteral("a"));
    now = QDateTime(QDate(2025, 6, 16), QTime(0, 0, 1));
    log.WriteErrorLog(0, 1, -1, LocationCode::kRecordOutcome, QStringLiteral("b"));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/ErrorLog/2025-06-15.txt")));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/ErrorLog/2025-06-16.txt")));
}

TEST(LogWriter, AFolderThatCannotBeCreatedLosesTheRecordAndNothingElse) {
    QTemporaryDir dir;
    // A regular file where the folder should be: the folder cannot be made, even as root.
    QFile blocker(dir.path() + QStringLiteral("/ErrorLog"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("keep");
    blocker.close();
    LogWriter log(dir.path(), [] { return kAt; });
    // Logging must not stop its caller: the record is dropped without an exception, and the file
    // in the way keeps its content.
    EXPECT_NO_THROW(log.WriteErrorLog(0, 1, -1, LocationCode::kRecordOutcome, QStringLiteral("lost")));
    EXPECT_EQ(ReadAll(blocker.fileName()), QByteArray("keep"));
    // Other folders are still written.
    log.WriteTextLog(QStringLiteral("x\r\n"), QStringLiteral("BakLog"));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/BakLog/2025-06-15.txt")));
}

TEST(LogWriter, OverLongRecordIsCutToTheLimit) {
    QTemporaryDir dir;
    LogWriter log(dir.path(), [] { return kAt; });
    log.WriteTextLog(QString(LogWriter::kMaxUnits + 100, u'x'), QStringLiteral("BakLog"));
    // Two bytes of mark plus two bytes per unit; the mark does not count towards kMaxUnits.
    EXPECT_EQ(ReadAll(dir.path() + QStringLiteral("/BakLog/2025-06-15.txt")).size(), 2 + 2 * LogWriter::kMaxUnits);
}

// A record that has to be cut still ends the line, so the record after it starts on its own.
TEST(LogWriter, CutRecordStillEndsItsLine) {
    const QString crlf = QStringLiteral("\r\n");
    struct Case {
        const char* name;
        QString record;
        QString written;
    };
    const qsizetype max = LogWriter::kMaxUnits;
    // The limit includes the line break. In the second case max - 1 letters and CR LF make max + 1
    // units, so one letter goes and max - 2 letters and CR LF remain. The last case has no line
    // break of its own and gets one within the limit.
    const Case cases[] = {
        {"at the limit", QString(max - 2, u'a') + crlf, QString(max - 2, u'a') + crlf},
        {"one over, ended", QString(max - 1, u'b') + crlf, QString(max - 2, u'b') + crlf},
        {"far over, ended", QString(max + 500, u'c') + crlf, QString(max - 2, u'c') + crlf},
        {"far over, unended", QString(max + 500, u'd'), QString(max - 2, u'd') + crlf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder per case, since all cases share one date and would otherwise append to the
        // same file.
        QTemporaryDir dir;
        LogWriter log(dir.path(), [] { return kAt; });
        log.WriteTextLog(c.record, QStringLiteral("BakLog"));
        log.WriteTextLog(QStringLiteral("next\r\n"), QStringLiteral("BakLog"));
        EXPECT_EQ(ReadAll(dir.path() + QStringLiteral("/BakLog/2025-06-15.txt")),
                  Utf16Record(c.written) + Utf16Record(QStringLiteral("next\r\n")));
    }
}
