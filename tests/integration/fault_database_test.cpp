// The business database goes away: restarted between a transfer and its write-back, or down
// when the service starts and back a minute later. Runs on a PostgreSQL cluster of its own
// (the shared server of the other tests is never stopped), with the real worker, the real
// FTP store and the real FTP server.
#include <QDir>

#include "stores/ftp/FtpLanes.h"
#include "support/ByteFiles.h"
#include "support/CountingStore.h"
#include "support/ErrorLogText.h"
#include "support/FaultWorkerGate.h"
#include "support/FtpServerFixture.h"
#include "support/PrivateClusterTest.h"
#include "support/QtPrinters.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"

namespace {

const QString kFolder = QStringLiteral("图文备份");

class FaultDatabaseTest : public PrivateClusterTest {
protected:
    void SetUp() override {
        PrivateClusterTest::SetUp();
        setup_.ftpPartPauseMs = 0;
    }

    void TearDown() override {
        gate_.Release();
        PrivateClusterTest::TearDown();
        ftp_.reset();
    }

    void StartService(const FtpServerFixture& server) {
        PrepareService(server);
        SwitchOn();
    }

    // The service with the account sets read, not switched on yet.
    void PrepareService(const FtpServerFixture& server) {
        ServiceSettings s;
        s.M_flag0 = 1;
        s.Bak_path = BakFolder();
        ApplyFtpLogin(s, server, kFolder);
        WriteSettings(s);
        CreateService({false, false, false});
        ftp_ = std::make_unique<FtpLanes>();
        store_ = std::make_unique<CountingStore>(*ftp_, clock_);
        Service().SetStoreDriver(StoreKind::Ftp, store_.get());
        sink_.Clear();
    }

    bool ErrorLogHas(const QString& text) const { return ReadErrorLogText(ProgramFolder()).contains(text); }

    std::unique_ptr<FtpLanes> ftp_;
    std::unique_ptr<CountingStore> store_;
    FaultWorkerGate gate_{clock_};
};

// The file went up, then the server restarts before the row is written: the write-back
// fails with "F_10000" and shows as the row's failure, the row stays as it was, and a later
// tick writes it once without sending the file again.
TEST_F(FaultDatabaseTest, RestartBeforeTheWriteBackLeavesTheRowPendingAndATickWritesItWithoutSendingAgain) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    const QByteArray bytes = PatternBytes(1'300'000);
    BakFile(QStringLiteral("a.jpg"), bytes);
    FtpServerFixture server;
    StartService(server);
    store_->AfterRun([&] {
        if (store_->Runs() == 1) cluster_->Stop();
    });
    gate_.HoldWhen([&] { return ErrorLogHas(QStringLiteral("F_10000")); });
    ASSERT_TRUE(gate_.WaitHeld());
    ASSERT_TRUE(cluster_->Start());
    EXPECT_EQ(ReadPicRow(db, 1).snd_state, 0);
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 0);
    EXPECT_EQ(ReadFileBytes(server.PathOf(kFolder + QStringLiteral("/a.jpg"))), bytes);
    gate_.Release();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 60000));
    SwitchOff();

    EXPECT_EQ(store_->Runs(), 1);
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 1);
    EXPECT_TRUE(TextsOfKind(EntryKind::Failure).first().startsWith(QStringLiteral("写回数据库失败")));
    EXPECT_EQ(ReadFileBytes(server.PathOf(kFolder + QStringLiteral("/a.jpg"))), bytes);
    EXPECT_EQ(QDir(server.PathOf(kFolder)).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.jpg")});
}

// The server goes down while the worker runs and is back a minute later: the picks in
// between fail and say so; then the next picks reach it (no dead pooled connection is handed
// out again) and the rows go.
TEST_F(FaultDatabaseTest, DownForAMinuteWhileServingThenTheNextPicksWork) {
    const QString dbA = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    const QString dbB = AddAccountSet(4, QStringLiteral("B"), {{.picfileid = 9, .filename = QStringLiteral("b.jpg")}});
    BakFile(QStringLiteral("a.jpg"), PatternBytes(10'000, 1));
    BakFile(QStringLiteral("b.jpg"), PatternBytes(20'000, 2));
    FtpServerFixture server;
    gate_.HoldWhen([&] { return !sink_.EntriesOfKind(EntryKind::Success).isEmpty(); });
    StartService(server);
    ASSERT_TRUE(gate_.WaitHeld());  // account set A served, B not yet
    cluster_->Stop();
    const qint64 downAt = clock_.MonotonicMs();
    gate_.HoldWhen([&] { return clock_.MonotonicMs() >= downAt + 60'000; });
    ASSERT_TRUE(gate_.WaitHeld());
    const QStringList whileDown = TextsOfKind(EntryKind::Reminder);
    ASSERT_TRUE(cluster_->Start());
    gate_.Release();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(dbB, 9).snd_state == 1; }, 60000));
    SwitchOff();

    ASSERT_FALSE(whileDown.isEmpty());
    for (const QString& text : whileDown)
        EXPECT_TRUE(text.startsWith(QStringLiteral("读取数据错误！详细信息："))) << text.toStdString();
    EXPECT_EQ(ReadPicRow(dbA, 1).snd_state, 1);
    EXPECT_EQ(ReadPicRow(dbA, 1).snd_times, 1);
    EXPECT_EQ(ReadPicRow(dbB, 9).snd_times, 1);
}

// The server is down when the service starts: the account sets cannot be read, and each
// pick says there is none. Once the server is back, the list is read again within a
// minute and the rows go, without the service being switched off and on.
TEST_F(FaultDatabaseTest, DownWhenTheServiceStartsThenTheAccountSetsAreReadOnceItIsBack) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    const QByteArray bytes = PatternBytes(30'000, 3);
    BakFile(QStringLiteral("a.jpg"), bytes);
    FtpServerFixture server;
    PrepareService(server);
    cluster_->Stop();
    const qint64 downAt = clock_.MonotonicMs();
    gate_.HoldWhen([&] { return clock_.MonotonicMs() >= downAt + 90'000; });
    SwitchOn();
    ASSERT_TRUE(gate_.WaitHeld());
    const QStringList whileDown = TextsOfKind(EntryKind::Reminder);
    ASSERT_TRUE(cluster_->Start());
    gate_.Release();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 60000))
        << TextsOfKind(EntryKind::Reminder).join(u'\n').toStdString();
    SwitchOff();

    EXPECT_TRUE(whileDown.contains(QStringLiteral("当前无账套"))) << whileDown.join(u'\n').toStdString();
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 1);
    EXPECT_EQ(ReadFileBytes(server.PathOf(kFolder + QStringLiteral("/a.jpg"))), bytes);
}

}  // namespace
