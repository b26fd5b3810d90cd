/*
 * Checks what StatusModel makes of an entry: a row handed to the window's sink and a UTF-16 record
 * in the log file of that day and direction. The model asks callbacks for the time and the current
 * row, so a test sets `now_` or calls SetContext first, then StatusEntry, and reads back the
 * RecordingSink and the log bytes. One running number is shared by entries of all kinds and
 * threads, and it goes on as long as the model lives. A sink that fails must end in the error log,
 * not in the caller.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "logs/LogWriter.h"
#include "service/StatusModel.h"
#include "support/QtPrinters.h"
#include "support/RecordingSink.h"
#include "transfer/StatusTexts.h"

namespace {

// The date is also the name of the log file that LogBytes opens; change both together, or the log
// checks read nothing.
const QDateTime kMorning(QDate(2025, 6, 15), QTime(7, 24, 0));

// Builds the expected bytes by hand, apart from the writer under test: the byte-order mark, then
// each unit with its low byte first. 状 (U+72B6) becomes B6 72, and "x" becomes 78 00.
QByteArray Utf16LeRecord(const QString& record) {
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar ch : record) {
        bytes.append(static_cast<char>(ch.unicode() & 0xFF));
        bytes.append(static_cast<char>(ch.unicode() >> 8));
    }
    return bytes;
}

// The order of the members matters: the log needs the folder and the clock, and the model needs
// the sink, the log and the context, so the model is built last and destroyed first, before
// anything it refers to.
class StatusModelTest : public ::testing::Test {
protected:
    // A missing file gives empty bytes, so an empty result also stands for "no record was
    // written".
    QByteArray LogBytes(const QString& folder) const {
        QFile file(dir_.path() + u'/' + folder + QStringLiteral("/2025-06-15.txt"));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll();
    }
    // Returns a copy made under the mutex, because the model calls this from whichever thread adds
    // an entry.
    EntryContext Context() {
        std::lock_guard lock(mutex_);
        return context_;
    }
    void SetContext(const EntryContext& c) {
        std::lock_guard lock(mutex_);
        context_ = c;
    }

    QTemporaryDir dir_;
    QDateTime now_ = kMorning;
    // The clock is read at each call, so assigning `now_` moves the time of the log and of the
    // model alike.
    LogWriter log_{dir_.path(), [this] { return now_; }};
    RecordingSink sink_;
    std::mutex mutex_;
    EntryContext context_;
    StatusModel model_{sink_, log_, [this] { return Context(); }, [this] { return now_; }};
};

// The direction flag 1 gives 备份, and the number 1 in the status is the first entry of a new model.
// The row number 3 appears in none of the cells.
TEST_F(StatusModelTest, EntryCellsComeFromKindAndCurrentRow) {
    SetContext({1, 3, QStringLiteral("001账套"), QStringLiteral("合同扫描"), QStringLiteral("a1.jpg")});
    model_.StatusEntry(EntryKind::Success, QStringLiteral("[ftp服务器/耗时：850毫秒]"));

    const auto entry = sink_.LastEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->kind, EntryKind::Success);
    EXPECT_EQ(entry->imageIndex, 5);
    EXPECT_EQ(entry->Cells(),
              (QStringList{QStringLiteral("成功[1]"), QStringLiteral("备份"), QStringLiteral("2025-06-15 07:24:00"),
                           QStringLiteral("001账套"), QStringLiteral("合同扫描"), QStringLiteral("a1.jpg"),
                           QStringLiteral("[ftp服务器/耗时：850毫秒]")}));
}

TEST_F(StatusModelTest, StatusWordCarriesTheNumberOfEntriesSoFar) {
    // The kinds take turns while the number runs on: entry 26 has i = 25 and 25 % 6 = 1, which is
    // 失败; entry 27 has 26 % 6 = 2, which is 提醒. A count per kind would give 失败[5] instead of
    // 失败[26].
    for (int i = 0; i < 27; ++i) model_.StatusEntry(static_cast<EntryKind>(i % 6), QStringLiteral("x"));
    const auto entries = sink_.Entries();
    ASSERT_EQ(entries.size(), 27);
    EXPECT_EQ(entries.first().status, QStringLiteral("成功[1]"));
    EXPECT_EQ(entries[25].status, QStringLiteral("失败[26]"));
    EXPECT_EQ(entries.last().status, QStringLiteral("提醒[27]"));
    EXPECT_EQ(model_.EntryCount(), 27);
}

// One second past midnight already brings the time back; only 00:00:00 is left out.
TEST_F(StatusModelTest, TimeCellShowsTheDateAloneAtExactMidnight) {
    const std::pair<QDateTime, QString> cases[] = {
        {QDateTime(QDate(2025, 6, 15), QTime(0, 0)), QStringLiteral("2025-06-15")},
        {QDateTime(QDate(2025, 6, 15), QTime(0, 0, 1)), QStringLiteral("2025-06-15 00:00:01")},
        {QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)), QStringLiteral("2025-12-31 23:59:59")},
    };
    for (const auto& [at, text] : cases) {
        now_ = at;
        model_.StatusEntry(EntryKind::Start, QStringLiteral("启动服务！"));
        EXPECT_EQ(sink_.LastEntry()->time, text);
    }
}

struct DirectionCase {
    int M_flag0;
    const char* folder;
    const char16_t* category;
};

// Two entries before any account set was served: empty account and row cells, one byte-order
// mark per record, in the folder of the direction.
TEST_F(StatusModelTest, LogRecordsAreWrittenToTheFolderOfTheDirection) {
    // Only 1 means backup. The value 2 is there to show that restore is "anything else" here, not
    // just 0.
    const DirectionCase cases[] = {{1, "BakLog", u"备份"}, {0, "RestoreLog", u"恢复"}, {2, "RestoreLog", u"恢复"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.M_flag0);
        // Clears the records of the case before. The cases 0 and 2 share RestoreLog, so the last
        // one would otherwise find four records instead of two, and the BakLog of the first would
        // fail the check on the other folder.
        QDir(dir_.path()).removeRecursively();
        EntryContext context;
        context.M_flag0 = c.M_flag0;
        SetContext(context);
        // The model outlives the cases and keeps counting: the second case starts at n = 2 and
        // expects 启动[3] and 停止[4].
        const int n = model_.EntryCount();
        model_.StatusEntry(EntryKind::Start, QStringLiteral("启动服务！"));
        model_.StatusEntry(EntryKind::Stop, QStringLiteral("停止服务！"));

        const QString category = QString::fromUtf16(c.category);
        auto record = [&](const QString& status, const QString& text) {
            return QStringLiteral("状态：") + status + QStringLiteral("\t类别：") + category +
                   QStringLiteral("\t时间：2025-06-15 07:24:00\t账套：\t自定义图文名称：\t系统图文名称：\t说明：") +
                   text + QStringLiteral("\r\n");
        };
        const QByteArray expected =
            Utf16LeRecord(record(QStringLiteral("启动[%1]").arg(n + 1), QStringLiteral("启动服务！"))) +
            Utf16LeRecord(record(QStringLiteral("停止[%1]").arg(n + 2), QStringLiteral("停止服务！")));
        EXPECT_EQ(LogBytes(QString::fromLatin1(c.folder)), expected);
        const QString other = c.M_flag0 == 1 ? QStringLiteral("RestoreLog") : QStringLiteral("BakLog");
        EXPECT_FALSE(QDir(dir_.path() + u'/' + other).exists());
    }
}

// The failed entry leaves no record in the backup log either; only the sink's message is kept, in
// ErrorLog, with the current row 7 in the middle of its brackets.
TEST_F(StatusModelTest, FailingWindowIsLoggedAsLv10000AndTheCallerGoesOn) {
    SetContext({1, 7, QStringLiteral("A"), QString(), QString()});
    sink_.FailEntries(QStringLiteral("列表已销毁"));
    EXPECT_NO_THROW(model_.StatusEntry(EntryKind::Failure, QStringLiteral("网络异常(60秒后自动重试)[ftp服务器]")));

    EXPECT_TRUE(sink_.Entries().isEmpty());
    EXPECT_TRUE(LogBytes(QStringLiteral("BakLog")).isEmpty());
    EXPECT_EQ(LogBytes(QStringLiteral("ErrorLog")),
              Utf16LeRecord(QStringLiteral("[2025-06-15 07:24:00] [Lv_10000] [0_7_-1] 列表已销毁\r\n")));

    // With the failure taken away, the next entry arrives as usual: one failure does not switch
    // the list off.
    sink_.FailEntries(QString());
    model_.StatusEntry(EntryKind::Reminder, QStringLiteral("当前无账套"));
    EXPECT_EQ(sink_.Entries().size(), 1);
}

TEST_F(StatusModelTest, EntriesFromSeveralThreadsGetDistinctConsecutiveNumbers) {
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < kEach; ++i) model_.StatusEntry(EntryKind::Reminder, QStringLiteral("x"));
        });
    for (auto& t : threads) t.join();

    // A set drops repeats, so 200 statuses from 4 × 50 entries mean that no number was given
    // twice; the loop from 1 to 200 then shows that none was skipped.
    std::set<QString> statuses;
    for (const ListEntry& e : sink_.Entries()) statuses.insert(e.status);
    ASSERT_EQ(statuses.size(), size_t{kThreads * kEach});
    for (int n = 1; n <= kThreads * kEach; ++n) EXPECT_TRUE(statuses.count(QStringLiteral("提醒[%1]").arg(n))) << n;
    // One byte-order mark per record, so 200 marks mean that no thread's record was lost from the
    // shared file.
    EXPECT_EQ(LogBytes(QStringLiteral("BakLog")).count("\xFF\xFE"), kThreads * kEach);
}

// The account set is looked up at each call: the first panel text comes before SetContext and has
// an empty name. The running status goes to the third panel alone, so the other list stays at two.
TEST_F(StatusModelTest, StatusPanelsShowCurrentAccountSetAndServiceState) {
    model_.ShowStatusPanels(QStringLiteral("已停止服务"));
    SetContext({1, 2, QStringLiteral("002账套"), QString(), QString()});
    model_.ShowStatusPanels(QStringLiteral("已启动服务"));
    model_.ShowRunningStatus(QStringLiteral("已启动服务"), QStringLiteral("→→"));

    const auto panels = sink_.StatusPanels();
    ASSERT_EQ(panels.size(), 2);
    EXPECT_EQ(panels[0], std::make_pair(QStringLiteral("账套："), QStringLiteral("状态：已停止服务")));
    EXPECT_EQ(panels[1], std::make_pair(QStringLiteral("账套：002账套"), QStringLiteral("状态：已启动服务")));
    EXPECT_EQ(sink_.StatusPanel3().last(), QStringLiteral("状态：已启动服务[运行中→→]"));
}

}  // namespace
