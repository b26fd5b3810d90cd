// The transfer worker on the FakeClock: the order and spacing of picks, the 60-second retry
// clock, the attempt count, the file list of a row, and a database that goes away.
#include <QDir>
#include <QFile>
#include <atomic>

#include "base/ProcessValues.h"
#include "support/ErrorLogText.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "transfer/StatusTexts.h"

namespace {

const EntryResult kRefused = ScriptedStore::Refused(QStringLiteral("序号1：550 Permission denied."));

class TransferWorkerTest : public ServiceTest {
protected:
    static PicRow Row(int id, const QString& name) { return {.picfileid = id, .filename = name}; }
    static qint64 Seconds(qint64 ms) { return ms / 1000; }
};

// A with three pending rows, B with none: the picks go A, B, (no account set), A, ... at
// least 2 s apart, so A's rows go out one per cycle of three picks.
TEST_F(TransferWorkerTest, PicksCycleThroughTheAccountSetsAndAnEmptyPick) {
    AddAccountSet(
        3, QStringLiteral("A"),
        {Row(1, QStringLiteral("a1.jpg")), Row(2, QStringLiteral("a2.jpg")), Row(3, QStringLiteral("a3.jpg"))});
    AddAccountSet(7, QStringLiteral("B"));
    for (const char* name : {"a1.jpg", "a2.jpg", "a3.jpg"}) BakFile(QString::fromUtf8(name));
    WriteSettings(FtpBackup());
    CreateService();
    ScriptedStore& ftp = Store(StoreKind::Ftp);
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return ftp.CallCount() == 3; }));
    ASSERT_TRUE(WaitUntil([&] { return TextsOfKind(EntryKind::Success).size() == 3; }));
    SwitchOff();

    const QList<ScriptedStore::Call> calls = ftp.Calls();
    EXPECT_EQ(calls.at(0).rowId, 1);
    EXPECT_EQ(calls.at(1).rowId, 2);
    EXPECT_EQ(calls.at(2).rowId, 3);
    EXPECT_EQ(Seconds(calls.at(0).atMs - kStartMs), 2);  // the first pick comes 2 s after the start
    for (int i = 1; i < 3; ++i) {
        const qint64 gap = Seconds(calls.at(i).atMs) - Seconds(calls.at(i - 1).atMs);
        EXPECT_GE(gap, 6) << i;  // three picks, each at least 2 s after the one before
        EXPECT_LT(gap, 8) << i;
        EXPECT_EQ(calls.at(i).accountSet, QStringLiteral("A"));
    }
    QStringList visited;
    for (const auto& panels : sink_.StatusPanels()) {
        if (visited.isEmpty() || visited.last() != panels.first) visited.append(panels.first);
    }
    EXPECT_EQ(visited.mid(0, 5),
              (QStringList{QStringLiteral("账套："), QStringLiteral("账套：A"), QStringLiteral("账套：B"),
                           QStringLiteral("账套：A"), QStringLiteral("账套：B")}));
}

// [Service] PickIntervalMs spaces every pick, the empty one that closes a cycle included: with
// A and B holding rows, the rows go out A, B, A, B, each pick at least the interval after the
// one before, a row of each account set once per three picks. The worker's own pauses (two of
// 100 ms a pass) add at most 400 ms to a pick.
TEST_F(TransferWorkerTest, ThePickIntervalSpacesEveryPickAndTheRestOfTheCycle) {
    for (const int interval : {100, 500, 2000}) {
        SCOPED_TRACE(interval);
        sink_.Clear();
        ClearAccountSets();
        AddAccountSet(3, QStringLiteral("A"), {Row(1, QStringLiteral("a1.jpg")), Row(2, QStringLiteral("a2.jpg"))});
        AddAccountSet(7, QStringLiteral("B"), {Row(1, QStringLiteral("b1.jpg")), Row(2, QStringLiteral("b2.jpg"))});
        for (const char* name : {"a1.jpg", "a2.jpg", "b1.jpg", "b2.jpg"}) BakFile(QString::fromUtf8(name));
        setup_.pickIntervalMs = interval;
        WriteSettings(FtpBackup());
        CreateService();
        ScriptedStore& ftp = Store(StoreKind::Ftp);
        SwitchOn();
        ASSERT_TRUE(WaitUntil([&] { return ftp.CallCount() == 4; }));
        SwitchOff();

        const QList<ScriptedStore::Call> calls = ftp.Calls();
        QStringList order;
        for (const ScriptedStore::Call& call : calls) order << call.accountSet + QString::number(call.rowId);
        EXPECT_EQ(order, (QStringList{QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("A2"),
                                      QStringLiteral("B2")}));
        // From one call to the next: one pick (A to B), two (B, the rest, A), one; three
        // from a row of an account set to its next.
        const struct { int from, to, picks; } spans[] = {{0, 1, 1}, {1, 2, 2}, {2, 3, 1}, {0, 2, 3}, {1, 3, 3}};
        for (const auto& span : spans) {
            const qint64 ms = calls.at(span.to).atMs - calls.at(span.from).atMs;
            EXPECT_GE(ms, span.picks * interval) << span.from << "->" << span.to;
            EXPECT_LE(ms, span.picks * (interval + 400)) << span.from << "->" << span.to;
        }
    }
}

// Worker started at 10:00:00, row failing at 10:00:50: retried after the tick at 10:01:00,
// at the second pick after it (the first closes the cycle over the one account set).
TEST_F(TransferWorkerTest, AFailedRowIsRetriedAtTheNextTickOfTheFreeRunningClock) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {Row(1, QStringLiteral("a.jpg"))});
    BakFile(QStringLiteral("a.jpg"));
    WriteSettings(FtpBackup());
    CreateService();
    ScriptedStore& ftp = Store(StoreKind::Ftp);
    ftp.SetBehaviour([this](ScriptedStore& s, const ScriptedStore::Call& call) {
        if (s.CallCount() > 1) return EntryResult::Done();
        clock_.AdvanceMs(kStartMs + 50'000 - call.atMs);  // a long transfer that fails at 10:00:50
        return kRefused;
    });
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return TextsOfKind(EntryKind::Success).size() == 1; }));
    SwitchOff();

    const QList<ScriptedStore::Call> calls = ftp.Calls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_GE(calls.at(1).atMs, kStartMs + 60'000);
    EXPECT_LT(calls.at(1).atMs, kStartMs + 65'000);
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList{QStringLiteral("其它异常(60秒后自动重试)[ftp服务器]()")});
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 1);
    EXPECT_EQ(row.snd_times, 2);
}

TEST_F(TransferWorkerTest, FourCountedFailuresExhaustTheRow) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {Row(1, QStringLiteral("a.jpg"))});
    BakFile(QStringLiteral("a.jpg"));
    WriteSettings(FtpBackup());
    CreateService();
    ScriptedStore& ftp = Store(StoreKind::Ftp);
    ftp.SetBehaviour(ScriptedStore::Returns(kRefused));
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return TextsOfKind(EntryKind::Failure).size() == 4; }));
    ASSERT_TRUE(WaitForFakeTime(400'000));
    SwitchOff();

    EXPECT_EQ(ftp.CallCount(), 4);  // no longer selected
    const QList<ScriptedStore::Call> calls = ftp.Calls();
    for (int i = 1; i < 4; ++i) EXPECT_EQ(Seconds(calls.at(i).atMs - kStartMs) / 60, i) << i;  // one per tick
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 0);
    EXPECT_EQ(row.snd_times, 4);
}

struct UncountedCase {
    const char* name;
    EntryResult baidu;
    EntryResult ftp;
    QString message;
};

// Network, authorization, token and stop failures leave the row as it was.
TEST_F(TransferWorkerTest, UncountedFailuresLeaveTheRowUnchanged) {
    const EntryResult socket = ScriptedStore::Failure(
        OutcomeKind::Network, QStringLiteral("序号1：Socket Error # 104\r\nConnection reset by peer"));
    const UncountedCase cases[] = {
        {"baidu transport",
         ScriptedStore::Failure(OutcomeKind::Network,
                                QStringLiteral("序号1：Error sending data: (7) Failed to connect")),
         EntryResult::Done(), QStringLiteral("网络异常(60秒后自动重试)[百度网盘]")},
        {"baidu code", ScriptedStore::Failure(OutcomeKind::Authorization, QStringLiteral("授权码无效，请重新获取！")),
         EntryResult::Done(), QStringLiteral("其它异常(60秒后自动重试)[百度网盘](授权码无效，请重新获取！)")},
        {"baidu token", ScriptedStore::Failure(OutcomeKind::Authorization, QStringLiteral("刷新Token失败")),
         EntryResult::Done(), QStringLiteral("其它异常(60秒后自动重试)[百度网盘](刷新Token失败)")},
        {"ftp socket", EntryResult::Done(), socket, QStringLiteral("网络异常(60秒后自动重试)[ftp服务器]")},
        {"stopped", EntryResult::Done(), ScriptedStore::Failure(OutcomeKind::Stopped, QStringLiteral("自定义异常处理")),
         QStringLiteral("其它异常(60秒后自动重试)[ftp服务器]()")},
    };
    for (const UncountedCase& c : cases) {
        SCOPED_TRACE(c.name);
        sink_.Clear();
        ClearAccountSets();
        const QString db = AddAccountSet(3, QStringLiteral("A"), {Row(1, QStringLiteral("a.jpg"))});
        BakFile(QStringLiteral("a.jpg"));
        ServiceSettings settings = FtpBackup();
        EnableBaidu(settings);
        WriteSettings(settings);
        CreateService();
        Store(StoreKind::Baidu).SetBehaviour(ScriptedStore::Returns(c.baidu));
        Store(StoreKind::Ftp).SetBehaviour(ScriptedStore::Returns(c.ftp));
        SwitchOn();
        ASSERT_TRUE(WaitUntil([&] { return !TextsOfKind(EntryKind::Failure).isEmpty(); }));
        SwitchOff();
        EXPECT_EQ(TextsOfKind(EntryKind::Failure).first(), c.message);
        EXPECT_EQ(Store(StoreKind::Baidu).CallCount(), Store(StoreKind::Ftp).CallCount());
        const PicRow row = ReadPicRow(db, 1);
        EXPECT_EQ(row.snd_state, 0);
        EXPECT_EQ(row.snd_times, 0);
        EXPECT_TRUE(row.snd_date.isEmpty());
        DropDatabase(db);
    }
}

// Only the variants present in Bak_path are sent. A folder written without its trailing
// separator still means the folder: its own file is sent, never the neighbour "bakb.jpg".
TEST_F(TransferWorkerTest, TheFileListHoldsTheVariantsFoundInTheBackupFolder) {
    AddAccountSet(3, QStringLiteral("A"), {Row(1, QStringLiteral("合同.jpg"))});
    BakFile(QStringLiteral("合同.jpg"));
    BakFile(QStringLiteral("s_合同.jpg"));
    BakFile(QStringLiteral("m_合同.jpg"));
    QDir().mkpath(BakFolder() + QStringLiteral("l_合同.jpg"));  // a folder is not a file
    QFile neighbour(ProgramFolder() + QStringLiteral("/bakb.jpg"));
    ASSERT_TRUE(neighbour.open(QIODevice::WriteOnly));
    neighbour.close();
    ServiceSettings settings = FtpBackup();
    WriteSettings(settings);
    CreateService();
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return Store(StoreKind::Ftp).CallCount() == 1; }));
    SwitchOff();
    EXPECT_EQ(Store(StoreKind::Ftp).Calls().first().files,
              (QStringList{QStringLiteral("合同.jpg"), QStringLiteral("s_合同.jpg"), QStringLiteral("m_合同.jpg")}));

    sink_.Clear();
    ClearAccountSets();
    AddAccountSet(4, QStringLiteral("B"), {Row(2, QStringLiteral("b.jpg"))});
    BakFile(QStringLiteral("b.jpg"));
    settings.Bak_path = ProgramFolder() + QStringLiteral("/bak");
    WriteSettings(settings);
    CreateService();
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return Store(StoreKind::Ftp).CallCount() == 1; }));
    SwitchOff();
    EXPECT_EQ(Store(StoreKind::Ftp).Calls().first().files, QStringList{QStringLiteral("b.jpg")});
}

// None of the four files exists, in a backup folder that holds other files. With
// MissingAfterMinutes 0 the row fails for good at once, silently, no store called.
TEST_F(TransferWorkerTest, ABackupRowWithoutLocalFilesFailsFinallyWithoutAnEntryAtZeroMinutes) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {Row(1, QStringLiteral("gone.jpg"))});
    BakFile(QStringLiteral("other.jpg"));
    setup_.missingAfterMinutes = 0;
    WriteSettings(FtpBackup());
    CreateService();
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 2; }));
    SwitchOff();
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_times, 4);
    EXPECT_FALSE(row.snd_date.isEmpty());
    EXPECT_EQ(Store(StoreKind::Ftp).CallCount(), 0);
    EXPECT_TRUE(TextsOfKind(EntryKind::Failure).isEmpty());
    EXPECT_TRUE(TextsOfKind(EntryKind::Success).isEmpty());
    EXPECT_TRUE(TextsOfKind(EntryKind::Reminder).isEmpty());
}

// With the default wait shortened to 3 minutes: the row without files stays pending and
// uncounted, shown about once a minute with the minutes left, while the row behind it goes;
// it is given up once it has been missing for 3 minutes of the worker's clock, not before.
TEST_F(TransferWorkerTest, ABackupRowWithoutLocalFilesIsGivenUpOnlyAfterMissingAfterMinutes) {
    const QString db =
        AddAccountSet(3, QStringLiteral("A"), {Row(1, QStringLiteral("gone.jpg")), Row(2, QStringLiteral("b.jpg"))});
    BakFile(QStringLiteral("b.jpg"));
    setup_.missingAfterMinutes = 3;
    WriteSettings(FtpBackup());
    CreateService();
    std::atomic<qint64> givenUpMs{0};  // the worker's clock when the count panel first moved
    clock_.SetSleepHook([&](qint64 nowMs) {
        if (givenUpMs == 0 && !sink_.GivenUpPanels().isEmpty()) givenUpMs = nowMs - kStartMs;
    });
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 2; }, 60'000));
    SwitchOff();
    clock_.SetSleepHook({});

    const QList<ScriptedStore::Call> calls = Store(StoreKind::Ftp).Calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().rowId, 2);
    EXPECT_LT(calls.first().atMs - kStartMs, 5'000);  // not held up behind the missing row
    EXPECT_GE(givenUpMs, 3 * 60'000);
    EXPECT_LT(givenUpMs, 3 * 60'000 + 10'000);
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 4);
    const QString entry = QStringLiteral("[备份文件夹/图文不存在](%1分钟内仍不存在则放弃，60秒后自动重试)");
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), (QStringList{entry.arg(3), entry.arg(2), entry.arg(1)}));
}

// A backup folder that holds no file at all (an empty mount point) is away, whatever
// MissingAfterMinutes says: no row is judged, one error record, a failure entry per pick.
TEST_F(TransferWorkerTest, AnEmptyBackupFolderGivesNoRowUpEvenAtZeroMinutes) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {Row(1, QStringLiteral("gone.jpg"))});
    ASSERT_TRUE(QDir().mkpath(BakFolder() + QStringLiteral("sub")));  // folders are not files
    setup_.missingAfterMinutes = 0;
    WriteSettings(FtpBackup());
    CreateService();
    SwitchOn();
    ASSERT_TRUE(WaitForFakeTime(150'000));
    SwitchOff();

    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 0);
    EXPECT_EQ(row.snd_times, 0);
    const QStringList failures = TextsOfKind(EntryKind::Failure);
    EXPECT_GE(failures.size(), 2);
    EXPECT_EQ(failures,
              QStringList(failures.size(), QStringLiteral("备份文件夹中没有任何文件(60秒后自动重试)：") + BakFolder()));
    EXPECT_EQ(ReadErrorLogText(ProgramFolder()).count(QStringLiteral("备份文件夹中没有任何文件，暂停判断图文")), 1);
}

}  // namespace
