// A backup and a restore from end to end: the real worker over account sets in PostgreSQL,
// the real FTP store against the real FTP server, the picture files on disk. The worker runs
// on the FakeClock (its 2 s and 60 s rules pass in no time); the transfers take real time,
// and since nothing sleeps on the clock while a transfer runs, the fake time stands still
// during them.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <condition_variable>
#include <mutex>

#include "stores/ftp/FtpLanes.h"
#include "support/ByteFiles.h"
#include "support/CountingStore.h"
#include "support/ErrorLogText.h"
#include "support/FtpServerFixture.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"

namespace {

const QRegularExpression kFtpSuccess(QStringLiteral("^\\[ftp服务器/耗时：\\d+(秒|毫秒)\\]$"));

class BackupRestoreE2eTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // The shortest pause that still sends FTP files in parts, where the fault servers cut
        // a transfer (without a pause a file goes up in one STOR).
        setup_.ftpPartPauseMs = 1;
    }

    void TearDown() override {
        ServiceTest::TearDown();  // the service goes first: it still calls its drivers
        timed_.reset();
        ftp_.reset();
    }

    ServiceSettings Settings(const FtpServerFixture& server, bool backup) const {
        ServiceSettings s;
        s.M_flag0 = backup ? 1 : 0;
        s.M_flag1 = backup ? 0 : 1;
        s.Bak_path = BakFolder();
        s.Restore_path = RestoreFolder();
        ApplyFtpLogin(s, server, QStringLiteral("图文备份"));
        return s;
    }

    // A new service over the settings, with the real FTP store in its FTP slot.
    void StartService(const ServiceSettings& settings) {
        WriteSettings(settings);
        CreateService({false, false, false});
        ftp_ = std::make_unique<FtpLanes>();
        timed_ = std::make_unique<CountingStore>(*ftp_, clock_);
        Service().SetStoreDriver(StoreKind::Ftp, timed_.get());
        sink_.Clear();
        SwitchOn();
    }

    // Start entry first, one success entry per row with the FTP elapsed text, each in the log.
    void ExpectEntries(int rows, const QString& logFolder, const QStringList& failures = {}) {
        const QList<ListEntry> entries = sink_.Entries();
        ASSERT_FALSE(entries.isEmpty());
        EXPECT_EQ(entries.first().status, QStringLiteral("启动[1]"));
        EXPECT_EQ(entries.first().text, QStringLiteral("启动服务！"));
        const QString log = ReadLogText(ProgramFolder(), logFolder);
        EXPECT_TRUE(log.contains(QStringLiteral("启动[1]"))) << log.toStdString();
        const QList<ListEntry> successes = sink_.EntriesOfKind(EntryKind::Success);
        EXPECT_EQ(successes.size(), rows);
        for (const ListEntry& e : successes) {
            EXPECT_TRUE(e.status.startsWith(QStringLiteral("成功["))) << e.status.toStdString();
            EXPECT_TRUE(kFtpSuccess.match(e.text).hasMatch()) << e.text.toStdString();
            EXPECT_TRUE(log.contains(e.status)) << e.status.toStdString();
        }
        EXPECT_EQ(TextsOfKind(EntryKind::Failure), failures);
    }

    std::unique_ptr<FtpLanes> ftp_;
    std::unique_ptr<CountingStore> timed_;
};

struct PictureFile {
    QString name;
    QByteArray bytes;
};

// Two account sets; rows with some of their variants in Bak_path, and one row with none.
TEST_F(BackupRestoreE2eTest, RowsGoToTheServerAndComeBackByteForByte) {
    setup_.missingAfterMinutes = 0;  // the row missing here is given up at first sight
    const QString dbA =
        AddAccountSet(3, QStringLiteral("账套A"),
                      {{.picfileid = 1, .filename = QStringLiteral("合同.jpg"), .username = QStringLiteral("合同扫描")},
                       {.picfileid = 2, .filename = QStringLiteral("gone.jpg")},
                       {.picfileid = 3, .filename = QStringLiteral("b.png")}});
    const QString dbB =
        AddAccountSet(7, QStringLiteral("账套B"), {{.picfileid = 5, .filename = QStringLiteral("c.jpg")}});
    const QList<PictureFile> files{
        {QStringLiteral("合同.jpg"), PatternBytes(2'500'000, 1)},
        {QStringLiteral("l_合同.jpg"), PatternBytes(300'000, 2)},
        {QStringLiteral("s_合同.jpg"), PatternBytes(40'000, 3)},
        {QStringLiteral("b.png"), PatternBytes(1'048'576, 4)},
        {QStringLiteral("c.jpg"), QByteArray()},
        {QStringLiteral("m_c.jpg"), PatternBytes(5'000, 5)},
    };
    for (const PictureFile& f : files) BakFile(f.name, f.bytes);
    FtpServerFixture server;

    StartService(Settings(server, true));
    ASSERT_TRUE(WaitUntil([&] { return sink_.EntriesOfKind(EntryKind::Success).size() == 3; }));
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(dbA, 2).snd_state == 2; }));
    SwitchOff();

    for (const auto& [db, id] : {std::pair{dbA, 1}, {dbA, 3}, {dbB, 5}}) {
        const PicRow row = ReadPicRow(db, id);
        EXPECT_EQ(row.snd_state, 1) << id;
        EXPECT_EQ(row.snd_times, 1) << id;
        EXPECT_FALSE(row.snd_date.isEmpty()) << id;
    }
    EXPECT_EQ(ReadPicRow(dbA, 2).snd_times, 4);  // no local file: failed for good, silently
    const QDir remote(server.PathOf(QStringLiteral("图文备份")));
    for (const PictureFile& f : files)
        EXPECT_EQ(ReadFileBytes(remote.filePath(f.name)), f.bytes) << f.name.toStdString();
    EXPECT_EQ(remote.entryList(QDir::Files).size(), files.size());
    EXPECT_TRUE(sink_.StoreCaptions().contains(QStringLiteral("[ftp服务器备份中...]")));
    ExpectEntries(3, QStringLiteral("BakLog"));

    StartService(Settings(server, false));
    ASSERT_TRUE(WaitUntil([&] { return sink_.EntriesOfKind(EntryKind::Success).size() == 3; }));
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(dbA, 2).rcv_state == 2; }));
    SwitchOff();

    for (const PictureFile& f : files)
        EXPECT_EQ(ReadFileBytes(RestoreFolder() + f.name), f.bytes) << f.name.toStdString();
    EXPECT_EQ(QDir(RestoreFolder()).entryList(QDir::Files | QDir::Hidden).size(), files.size());
    for (const auto& [db, id] : {std::pair{dbA, 1}, {dbA, 3}, {dbB, 5}}) {
        const PicRow row = ReadPicRow(db, id);
        EXPECT_EQ(row.rcv_state, 1) << id;
        EXPECT_EQ(row.rcv_times, 1) << id;
    }
    // The row whose files the server never had: missing everywhere, failed for good.
    EXPECT_EQ(ReadPicRow(dbA, 2).rcv_state, 2);
    EXPECT_TRUE(sink_.StoreCaptions().contains(QStringLiteral("[ftp服务器恢复中...]")));
    ExpectEntries(3, QStringLiteral("RestoreLog"), {QStringLiteral("[ftp服务器/图文不存在]")});
}

// The connection goes down in the middle of a row: a network failure, not counted, retried
// at the next tick of the 60-second clock against the server that is back by then.
TEST_F(BackupRestoreE2eTest, ServerLostDuringARowIsRetriedAtTheNextTick) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    const QByteArray bytes = PatternBytes(1'500'000);
    BakFile(QStringLiteral("a.jpg"), bytes);
    auto failing = std::make_unique<FtpServerFixture>(FtpServerOptions().DropAppeAfter(200'000));
    const QString networkFailure = QStringLiteral("网络异常(60秒后自动重试)[ftp服务器]");
    // The retry's time is read on the test's clock, which a worker passing beside a row in
    // flight would move on before the row's thread begins.
    setup_.parallelRows = 1;

    // Once the failure is listed, the worker waits in its next pause until the server is back.
    std::mutex mutex;
    std::condition_variable changed;
    bool workerHeld = false;
    bool released = false;
    clock_.SetSleepHook([&](qint64) {
        std::unique_lock lock(mutex);
        if (released || !sink_.HasEntry(EntryKind::Failure, networkFailure)) return;
        workerHeld = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    });
    StartService(Settings(*failing, true));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return workerHeld; }));
    }
    failing.reset();
    FtpServerFixture server;
    {
        // The worker is held, so nothing reads the settings while the port changes.
        std::lock_guard lock(mutex);
        Service().Settings().ftp.F_port = server.Port();
        released = true;
    }
    changed.notify_all();
    ASSERT_TRUE(WaitUntil([&] { return !sink_.EntriesOfKind(EntryKind::Success).isEmpty(); }));
    SwitchOff();

    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList{networkFailure});
    const QList<qint64> runs = timed_->RunsAtMs();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_LT(runs[0], kStartMs + 60'000);
    EXPECT_GE(runs[1], kStartMs + 60'000);
    EXPECT_LT(runs[1], kStartMs + 65'000);
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 1);
    EXPECT_EQ(row.snd_times, 1);  // the lost connection was not counted
    EXPECT_EQ(ReadFileBytes(server.PathOf(QStringLiteral("图文备份/a.jpg"))), bytes);
    EXPECT_TRUE(ReadErrorLogText(ProgramFolder()).contains(QStringLiteral("Socket Error")));
}

}  // namespace
