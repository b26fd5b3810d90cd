// The files of a backup row on several FTP connections at once, through the real worker over
// PostgreSQL and the real FTP server: as many connections as [Transfer] ParallelFiles asks
// for, the files whole under their names, and a server that turns connections away (421)
// taking the row on fewer without a counted attempt.
#include <QDir>
#include <QFile>

#include "base/BandwidthBudget.h"
#include "service/WorkerState.h"
#include "stores/ftp/FtpLanes.h"
#include "stores/ftp/FtpUploadNames.h"
#include "support/ByteFiles.h"
#include "support/FtpServerFixture.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"

namespace {

const QString kFolder = QStringLiteral("图文备份");

class FtpLanesTest : public ServiceTest {
protected:
    void TearDown() override {
        ServiceTest::TearDown();  // the service goes first: it still calls its drivers
        lanes_.reset();
    }

    // Rows of a picture and its three variants, of a few parts each.
    QString AddRows(int rows) {
        QList<PicRow> list;
        for (int id = 1; id <= rows; ++id) {
            const QString name = QStringLiteral("p%1.jpg").arg(id);
            list.append({.picfileid = id, .filename = name});
            for (const QString& file : Files(name)) BakFile(file, Bytes(file));
        }
        return AddAccountSet(3, QStringLiteral("A"), list);
    }
    static QStringList Files(const QString& name) {
        return {name, QStringLiteral("l_") + name, QStringLiteral("s_") + name, QStringLiteral("m_") + name};
    }
    static QByteArray Bytes(const QString& file) { return PatternBytes(2 * 1'048'576 + 7, qHash(file)); }

    void StartService(const FtpServerFixture& server) {
        ServiceSettings s = FtpBackup();
        ApplyFtpLogin(s, server, kFolder);
        WriteSettings(s);
        CreateService({false, false, false});
        lanes_ = std::make_unique<FtpLanes>();
        Service().SetStoreDriver(StoreKind::Ftp, lanes_.get());
        SwitchOn();
    }

    void ExpectEveryFileWhole(const FtpServerFixture& server, int rows) {
        QStringList expected;
        for (int id = 1; id <= rows; ++id) {
            for (const QString& file : Files(QStringLiteral("p%1.jpg").arg(id))) {
                expected.append(file);
                EXPECT_EQ(ReadFileBytes(server.PathOf(kFolder + u'/' + file)), Bytes(file)) << file.toStdString();
            }
        }
        QStringList names = QDir(server.PathOf(kFolder)).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        expected.sort();
        EXPECT_EQ(names, expected);
    }

    std::unique_ptr<FtpLanes> lanes_;
};

// Each lane keeps its login after the row, so the server's count of sessions open at once
// is the number of lanes the row went on.
TEST_F(FtpLanesTest, ARowGoesOutOnAsManyConnectionsAsParallelFilesAsks) {
    for (const int parallel : {1, 2, 4}) {
        SCOPED_TRACE(parallel);
        ClearAccountSets();
        sink_.Clear();
        setup_.parallelFiles = parallel;
        const QString db = AddRows(1);
        FtpServerFixture server;
        StartService(server);
        ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 60000))
            << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
        SwitchOff();
        DestroyService();
        lanes_.reset();

        EXPECT_EQ(server.MostSessionsAtOnce(), parallel);
        EXPECT_EQ(ReadPicRow(db, 1).snd_times, 1);
        EXPECT_EQ(TextsOfKind(EntryKind::Success).size(), 1);
        ExpectEveryFileWhole(server, 1);
    }
}

// Every lane's bytes are drawn from the one budget of the process: a limit holds for the sum of
// the lanes, not per lane.
TEST_F(FtpLanesTest, EveryLaneDrawsFromTheOneBudget) {
    setup_.parallelFiles = 4;
    const QString db = AddRows(1);
    FtpServerFixture server;
    BandwidthBudget budget;
    ServiceSettings s = FtpBackup();
    ApplyFtpLogin(s, server, kFolder);
    WriteSettings(s);
    CreateService({false, false, false});
    Service().SetBandwidthBudget(&budget);
    lanes_ = std::make_unique<FtpLanes>();
    Service().SetStoreDriver(StoreKind::Ftp, lanes_.get());
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 60000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();
    DestroyService();  // before the budget it draws from
    lanes_.reset();
    EXPECT_EQ(server.MostSessionsAtOnce(), 4);
    qint64 sent = 0;
    for (const QString& file : Files(QStringLiteral("p1.jpg"))) sent += Bytes(file).size();
    EXPECT_GE(budget.Granted(BandwidthBudget::Direction::Up), sent);
}

// A server that takes two sessions from one address answers two of the four lanes 421: their
// files go on a lane that logged in, every row is done with one attempt and no failure, and
// the next rows ask for no more connections than logged in.
TEST_F(FtpLanesTest, AServerTurningConnectionsAwayGetsFewerAndTheRowCountsNoAttempt) {
    setup_.parallelFiles = 4;
    const QString db = AddRows(3);
    FtpServerFixture server(FtpServerOptions().MaxConsPerIp(2));
    StartService(server);
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 3).snd_state == 1; }, 60000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList());
    for (int id = 1; id <= 3; ++id) EXPECT_EQ(ReadPicRow(db, id).snd_times, 1) << id;
    EXPECT_EQ(server.MostSessionsAtOnce(), 2);
    // Two lanes turned away with the first row; each later row may meet the server still
    // counting a connection the store has just let go and fall back to one lane; asking for
    // four again would be two more 421 with every row.
    const int turnedAway = int(server.Log().count(QStringLiteral("421 Too many connections")));
    EXPECT_GE(turnedAway, 2);
    EXPECT_LE(turnedAway, 2 + 2) << server.Log().toStdString();
    ExpectEveryFileWhole(server, 3);
}

// The service's stop reaches every lane: the row ends uncounted while its files are on four
// connections, and what stands under a final name is whole.
TEST_F(FtpLanesTest, AStopEndsEveryLaneAndCountsNothing) {
    setup_.parallelFiles = 4;
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("p1.jpg")}});
    const QByteArray bytes = PatternBytes(24 * 1'048'576, 3);
    for (const QString& file : Files(QStringLiteral("p1.jpg"))) BakFile(file, bytes);
    FtpServerFixture server;
    StartService(server);
    ASSERT_TRUE(server.WaitForCommand(QStringLiteral("APPE"), 30000));
    SwitchOff();

    EXPECT_EQ(Service().Worker().Get(), WorkerState::Ended);
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 0);
    EXPECT_EQ(row.snd_times, 0);
    EXPECT_TRUE(TextsOfKind(EntryKind::Success).isEmpty());
    for (const QString& file : Files(QStringLiteral("p1.jpg"))) {
        const QString path = server.PathOf(kFolder + u'/' + file);
        if (QFile::exists(path)) EXPECT_EQ(ReadFileBytes(path), bytes) << file.toStdString();
    }
}

}  // namespace
