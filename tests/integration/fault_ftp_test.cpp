// Faults of the FTP side from end to end: the real worker over PostgreSQL, the real FTP
// store, the real FTP server behind a proxy that kills it, fills its disk or refuses it,
// and restore folders that cannot take a file. After each: no row marked done that was
// not, the remote file identical or absent, nothing partial under a final name, attempts
// counted as the worker's rules say, and the program still serving.
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>
#include <cstdio>

#include "config/StorageDialogRules.h"
#include "logs/LocationCodes.h"
#include "stores/ftp/FtpLanes.h"
#include "stores/ftp/FtpUploader.h"
#include "support/ByteFiles.h"
#include "support/CountingStore.h"
#include "support/ErrorLogText.h"
#include "support/FaultFtpPeer.h"
#include "support/FaultWorkerGate.h"
#include "support/FileSizeLimit.h"
#include "support/FtpServerFixture.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"

namespace {

const QString kFolder = QStringLiteral("图文备份");
const QString kNetworkFailure = QStringLiteral("网络异常(60秒后自动重试)[ftp服务器]");
const QString kOtherFailure = QStringLiteral("其它异常(60秒后自动重试)[ftp服务器]()");

class FaultFtpTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        setup_.ftpPartPauseMs = 1;  // parts, for faults in the middle of them
    }

    void TearDown() override {
        gate_.Release();
        ServiceTest::TearDown();  // the service goes first: it still calls its drivers
        counting_.reset();
        ftp_.reset();
    }

    ServiceSettings Settings(const QString& host, int port, const QString& user, const QString& password,
                             bool backup) const {
        ServiceSettings s;
        s.M_flag0 = backup ? 1 : 0;
        s.M_flag1 = backup ? 0 : 1;
        s.Bak_path = BakFolder();
        s.Restore_path = RestoreFolder();
        s.ftp.F_flag = 1;
        s.ftp.F_host = host;
        s.ftp.F_port = port;
        s.ftp.F_username = user;
        s.ftp.F_password = password;
        s.ftp.F_folder = kFolder;
        return s;
    }
    ServiceSettings Settings(const FaultFtpPeer& peer, bool backup = true) const {
        return Settings(peer.Host(), peer.Port(), peer.User(), peer.Password(), backup);
    }

    void StartService(const ServiceSettings& settings) {
        WriteSettings(settings);
        CreateService({false, false, false});
        ftp_ = std::make_unique<FtpLanes>();
        counting_ = std::make_unique<CountingStore>(*ftp_, clock_);
        Service().SetStoreDriver(StoreKind::Ftp, counting_.get());
        sink_.Clear();
        SwitchOn();
    }

    void HoldAfterFailure(const QString& text) {
        gate_.HoldWhen([this, text] { return sink_.HasEntry(EntryKind::Failure, text); });
    }

    // Files of a folder that are not where a finished file would be: temporary names.
    static QStringList FinalNames(const QString& folder) {
        QStringList names;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (!IsFtpTemporaryName(name)) names << name;
        return names;
    }

    std::unique_ptr<FtpLanes> ftp_;
    std::unique_ptr<CountingStore> counting_;
    FaultWorkerGate gate_{clock_};
};

// Killed as the second of three parts goes out: the row stays pending and
// uncounted, nothing stands under the final name, and once the server is back the next
// tick sends the file whole and identical.
TEST_F(FaultFtpTest, ServerKilledInAPartThenBackCompletesTheRowAtALaterTick) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    const QByteArray bytes = PatternBytes(3 * 1'048'576 - 5);
    BakFile(QStringLiteral("a.jpg"), bytes);
    FaultFtpPeer peer;
    peer.KillAtAppe(2);
    HoldAfterFailure(kNetworkFailure);

    StartService(Settings(peer));
    ASSERT_TRUE(peer.WaitForProxyLog(QStringLiteral("KILLED")));
    peer.KillServer();
    // The part's data connection may get no reset from the dead server: the store then
    // learns of it from its 60 s stall time-out.
    ASSERT_TRUE(gate_.WaitHeld(120'000)) << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString() << "\n"
                                         << peer.ProxyLog().toStdString();
    PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 0);
    EXPECT_EQ(row.snd_times, 0);
    EXPECT_EQ(FinalNames(peer.PathOf(kFolder)), QStringList());
    peer.StartServer();
    gate_.Release();
    ASSERT_TRUE(WaitUntil([&] { return !sink_.EntriesOfKind(EntryKind::Success).isEmpty(); }));
    SwitchOff();

    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList{kNetworkFailure});
    const QList<qint64> runs = counting_->RunsAtMs();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_GE(runs[1], kStartMs + 60'000);
    row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 1);
    EXPECT_EQ(row.snd_times, 1);
    EXPECT_EQ(ReadFileBytes(peer.PathOf(kFolder + QStringLiteral("/a.jpg"))), bytes);
    EXPECT_EQ(QDir(peer.PathOf(kFolder)).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.jpg")});
}

// A full disk answers 552 to the part (and to the whole file the store then tries): each
// attempt counts, the fourth leaves the row exhausted and never picked again, no file
// appears under its name, and a row added once space is back goes through.
TEST_F(FaultFtpTest, DiskFullIsCountedUntilTheRowIsExhaustedAndLaterRowsStillGo) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    BakFile(QStringLiteral("a.jpg"), PatternBytes(200'000, 1));
    const QByteArray later = PatternBytes(150'000, 2);
    BakFile(QStringLiteral("b.jpg"), later);
    FaultFtpPeer peer;
    const QString diskFull = QStringLiteral("552 Requested file action aborted. Exceeded storage allocation.");
    peer.ReplyInstead(QStringLiteral("APPE"), diskFull);
    peer.ReplyInstead(QStringLiteral("STOR"), diskFull, 1);  // the empty file that starts it fits

    StartService(Settings(peer));
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_times == 4; }, 60000));
    // Two more ticks pass without the row being tried again.
    const qint64 exhaustedAt = clock_.MonotonicMs() - kStartMs;
    ASSERT_TRUE(WaitForFakeTime(exhaustedAt + 130'000));
    EXPECT_EQ(counting_->Runs(), 4);
    peer.ClearFaults();
    InsertPicRows(db, {{.picfileid = 2, .filename = QStringLiteral("b.jpg")}});
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 2).snd_state == 1; }, 60000));
    SwitchOff();

    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 0);
    EXPECT_EQ(row.snd_times, 4);
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList(4, kOtherFailure));
    EXPECT_EQ(ReadPicRow(db, 2).snd_times, 1);
    EXPECT_EQ(FinalNames(peer.PathOf(kFolder)), QStringList{QStringLiteral("b.jpg")});
    EXPECT_EQ(ReadFileBytes(peer.PathOf(kFolder + QStringLiteral("/b.jpg"))), later);
}

// A server-side scanner refuses the picture once its data went through ("550" after the
// data of each part, where a server that is happy answers 226): the server's no to this
// file, so each attempt counts, the fourth leaves the row exhausted, nothing stands under
// its name, and the next row of the account set goes through.
TEST_F(FaultFtpTest, RefusalAfterTheDataIsCountedUntilTheRowIsExhaustedAndLaterRowsStillGo) {
    const QString db = AddAccountSet(
        3, QStringLiteral("A"),
        {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}, {.picfileid = 2, .filename = QStringLiteral("b.jpg")}});
    BakFile(QStringLiteral("a.jpg"), PatternBytes(300'000, 1));
    const QByteArray later = PatternBytes(120'000, 2);
    BakFile(QStringLiteral("b.jpg"), later);
    FaultFtpPeer peer;
    peer.RefuseAfterData(QStringLiteral("APPE"), QStringLiteral("550 Virus found."), QStringLiteral("a.jpg"));

    StartService(Settings(peer));
    // With rows in flight at once the later row may be done before the refused one is exhausted.
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 2).snd_state == 1 && ReadPicRow(db, 1).snd_times == 4; }, 60000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    EXPECT_EQ(peer.ProxyLog().count(QStringLiteral("FINAL APPE 550 Virus found.")), 4) << peer.ProxyLog().toStdString();
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 0);
    EXPECT_EQ(row.snd_times, 4);
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList(4, kOtherFailure));
    EXPECT_EQ(ReadPicRow(db, 2).snd_times, 1);
    EXPECT_EQ(FinalNames(peer.PathOf(kFolder)), QStringList{QStringLiteral("b.jpg")});
    EXPECT_EQ(ReadFileBytes(peer.PathOf(kFolder + QStringLiteral("/b.jpg"))), later);
}

// The rows go out in one login kept from row to row. A line lost while it was kept (here a
// reset at the next row's first command, as after a server restart or a router that forgot
// the connection) gives a new login and the file once more: nothing counted, no failure
// listed, nothing left under a temporary name.
TEST_F(FaultFtpTest, RowsShareOneLoginAndALineLostBetweenThemLogsInAgainUncounted) {
    const QStringList names{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")};
    QList<PicRow> rows;
    for (int i = 0; i < names.size(); ++i) {
        rows.append({.picfileid = i + 1, .filename = names[i]});
        BakFile(names[i], PatternBytes(150'000, quint32(i + 1)));
    }
    const QString db = AddAccountSet(3, QStringLiteral("A"), rows);
    FaultFtpPeer peer;
    setup_.parallelRows = 1;  // the line is lost between two rows, one after the other
    gate_.HoldWhen([this] { return sink_.EntriesOfKind(EntryKind::Success).size() == 2; });

    StartService(Settings(peer));
    ASSERT_TRUE(gate_.WaitHeld(60000)) << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    EXPECT_EQ(peer.ProxyLog().count(QStringLiteral("SEEN USER")), 1) << peer.ProxyLog().toStdString();
    peer.ResetAt(QStringLiteral("STOR"));
    gate_.Release();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 3).snd_state == 1; }, 60000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    const QString log = peer.ProxyLog();
    EXPECT_EQ(log.count(QStringLiteral("RESET at STOR")), 1) << log.toStdString();
    // The kept login, the upload's own login to tidy after the lost line, and the new one the
    // file went again in, which ended with the service.
    EXPECT_EQ(log.count(QStringLiteral("SEEN USER")), 3) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("SEEN QUIT")), 2) << log.toStdString();
    EXPECT_EQ(ReadPicRow(db, 3).snd_times, 1);
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList());
    EXPECT_EQ(counting_->Runs(), 3);
    EXPECT_EQ(FinalNames(peer.PathOf(kFolder)), names);
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(ReadFileBytes(peer.PathOf(kFolder + u'/' + names[i])), PatternBytes(150'000, quint32(i + 1)));
    EXPECT_EQ(QDir(peer.PathOf(kFolder)).entryList(QDir::Files | QDir::Hidden), names);
}

// With explicit TLS every connection starts with a handshake; one the line cuts with a reset
// is a lost line like any other, not a TLS failure of the server's making: the row stays
// pending and uncounted, and completes at a later tick.
TEST_F(FaultFtpTest, AResetInTheTlsHandshakeIsANetworkFailureAndTheRowCompletesLater) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    const QByteArray bytes = PatternBytes(90'000, 3);
    BakFile(QStringLiteral("a.jpg"), bytes);
    FaultFtpPeer peer(FtpServerOptions().Tls());
    setup_.ftpTls = 1;
    setup_.caBundle = peer.CaFile();
    peer.ResetInHandshake(true);
    HoldAfterFailure(kNetworkFailure);

    StartService(Settings(peer));
    ASSERT_TRUE(gate_.WaitHeld()) << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    EXPECT_TRUE(peer.ProxyLog().contains(QStringLiteral("RESET in handshake"))) << peer.ProxyLog().toStdString();
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 0);
    peer.ResetInHandshake(false);
    gate_.Release();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 60000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList{kNetworkFailure});
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 1);
    EXPECT_EQ(ReadFileBytes(peer.PathOf(kFolder + QStringLiteral("/a.jpg"))), bytes);
}

struct ResetCase {
    const char* verb;
    int nth;  // which one of the run's commands of that verb meets the reset
};

class FaultFtpResetTest : public FaultFtpTest, public ::testing::WithParamInterface<ResetCase> {};

// Wherever in a run the connection is reset (login, entering or making the folder that
// opens the run, a transfer, the size check, the rename), it is a lost line: the row stays
// pending and uncounted, and the next tick sends both files whole under their final names.
TEST_P(FaultFtpResetTest, AResetAnywhereInARunIsANetworkFailureAndTheRowCompletesLater) {
    const QString verb = QString::fromLatin1(GetParam().verb);
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    const QByteArray bytes = PatternBytes(2 * 1'048'576 + 10, 1);
    const QByteArray variant = PatternBytes(40'000, 2);
    BakFile(QStringLiteral("a.jpg"), bytes);
    BakFile(QStringLiteral("l_a.jpg"), variant);
    FaultFtpPeer peer;
    peer.ResetAt(verb, GetParam().nth);

    StartService(Settings(peer));
    ASSERT_TRUE(WaitUntil([&] { return !sink_.EntriesOfKind(EntryKind::Success).isEmpty(); }))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    EXPECT_TRUE(peer.ProxyLog().contains(QStringLiteral("RESET at ") + verb)) << peer.ProxyLog().toStdString();
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList{kNetworkFailure});
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 1);
    EXPECT_EQ(row.snd_times, 1);
    EXPECT_EQ(ReadFileBytes(peer.PathOf(kFolder + QStringLiteral("/a.jpg"))), bytes);
    EXPECT_EQ(ReadFileBytes(peer.PathOf(kFolder + QStringLiteral("/l_a.jpg"))), variant);
    QStringList remote = QDir(peer.PathOf(kFolder)).entryList(QDir::Files | QDir::Hidden);
    remote.sort();
    EXPECT_EQ(remote, (QStringList{QStringLiteral("a.jpg"), QStringLiteral("l_a.jpg")}));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultFtpResetTest,
                         ::testing::Values(ResetCase{"USER", 1}, ResetCase{"PASS", 1}, ResetCase{"FEAT", 1},
                                           ResetCase{"OPTS", 1}, ResetCase{"SIZE", 1}, ResetCase{"MKD", 1},
                                           ResetCase{"CWD", 1}, ResetCase{"EPSV", 1}, ResetCase{"TYPE", 1},
                                           ResetCase{"STOR", 1}, ResetCase{"APPE", 2}, ResetCase{"SIZE", 2},
                                           ResetCase{"RNFR", 1}, ResetCase{"RNTO", 1}, ResetCase{"STOR", 2}),
                         [](const auto& info) {
                             return std::string(info.param.verb) + std::to_string(info.param.nth);
                         });

// A server that will not rename onto an existing name, and the line is reset just after the
// older copy stepped aside for the new one: the older copy is put back whole before the
// failure is reported (uncounted), and the next tick replaces it with the new file.
TEST_F(FaultFtpTest, ResetAfterTheOlderCopySteppedAsideKeepsItWholeAndTheRowCompletesLater) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    // The same bytes: replaced through the aside name (a copy that differs is kept).
    const QByteArray older = PatternBytes(2 * 1'048'576 + 7, 1);
    const QByteArray newer = older;
    BakFile(QStringLiteral("a.jpg"), newer);
    FaultFtpPeer peer(FtpServerOptions().NoRenameOnto());
    ASSERT_TRUE(QDir().mkpath(peer.PathOf(kFolder)));
    ASSERT_TRUE(WriteFileBytes(peer.PathOf(kFolder + QStringLiteral("/a.jpg")), older));
    // RNFR 1: the new copy onto the name (refused), RNFR 2: the older copy aside, RNFR 3: the
    // new copy onto the name again.
    peer.ResetAt(QStringLiteral("RNFR"), 3);
    HoldAfterFailure(kNetworkFailure);

    StartService(Settings(peer));
    ASSERT_TRUE(gate_.WaitHeld()) << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    EXPECT_TRUE(peer.ProxyLog().contains(QStringLiteral("RESET at RNFR")));
    EXPECT_EQ(ReadFileBytes(peer.PathOf(kFolder + QStringLiteral("/a.jpg"))), older);
    EXPECT_EQ(QDir(peer.PathOf(kFolder)).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.jpg")});
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 0);
    gate_.Release();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }));
    SwitchOff();

    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList{kNetworkFailure});
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 1);
    EXPECT_EQ(ReadFileBytes(peer.PathOf(kFolder + QStringLiteral("/a.jpg"))), newer);
    EXPECT_EQ(QDir(peer.PathOf(kFolder)).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.jpg")});
}

// The storage dialog proposes a folder of three levels (u_FileBackup/<product>/<customer>)
// that no server has yet: the worker's first run makes it level by level and every row goes
// through at its first attempt.
TEST_F(FaultFtpTest, DialogDefaultFolderOfThreeLevelsTakesEveryRow) {
    const QString db = AddAccountSet(
        3, QStringLiteral("A"),
        {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}, {.picfileid = 2, .filename = QStringLiteral("b.jpg")}});
    const QByteArray a = PatternBytes(1'300'000, 1);
    const QByteArray variant = PatternBytes(30'000, 2);
    const QByteArray b = PatternBytes(90'000, 3);
    BakFile(QStringLiteral("a.jpg"), a);
    BakFile(QStringLiteral("l_a.jpg"), variant);
    BakFile(QStringLiteral("b.jpg"), b);
    FtpServerFixture server;
    ServiceSettings settings = Settings(server.Host(), server.Port(), server.User(), server.Password(), true);
    settings.ftp.F_folder = StorageDialogRules::DefaultRemoteFolder(QStringLiteral("51"), QStringLiteral("测试客户"));

    StartService(settings);
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1 && ReadPicRow(db, 2).snd_state == 1; }))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList());
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 1);
    EXPECT_EQ(ReadPicRow(db, 2).snd_times, 1);
    const QString folder = settings.ftp.F_folder + u'/';
    EXPECT_EQ(ReadFileBytes(server.PathOf(folder + QStringLiteral("a.jpg"))), a);
    EXPECT_EQ(ReadFileBytes(server.PathOf(folder + QStringLiteral("l_a.jpg"))), variant);
    EXPECT_EQ(ReadFileBytes(server.PathOf(folder + QStringLiteral("b.jpg"))), b);
}

class FaultFtpBigFolderTest : public FaultFtpTest, public ::testing::WithParamInterface<bool> {};

// Rows restored one after another from a folder of 10,000 pictures, each row with its
// picture and "l_" variant there and "s_" and "m_" absent: what each row costs must not grow
// with the folder. A server with SIZE answers every name with one command and is never
// listed; one without SIZE is listed once per run (one command, but it carries the folder).
// The figures are printed.
TEST_P(FaultFtpBigFolderTest, RestoreOfRowsFromAFolderOfTenThousandFilesCostsCommandsPerRowNotPerFile) {
    constexpr int kRows = 12;
    constexpr int kOthers = 10'000;
    const bool noSize = GetParam();
    FtpServerFixture server(noSize ? FtpServerOptions().NoSize() : FtpServerOptions());
    const QString folder = server.PathOf(kFolder) + u'/';
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < kOthers; ++i)
        ASSERT_TRUE(WriteFileBytes(folder + QStringLiteral("other-%1.jpg").arg(i, 5, 10, QChar(u'0')), "x"));
    QList<PicRow> rows;
    for (int i = 1; i <= kRows; ++i) {
        const QString name = QStringLiteral("row%1.jpg").arg(i);
        rows.append({.picfileid = i, .filename = name});
        ASSERT_TRUE(WriteFileBytes(folder + name, PatternBytes(20'000, quint32(i))));
        ASSERT_TRUE(WriteFileBytes(folder + QStringLiteral("l_") + name, PatternBytes(3000, quint32(i + 100))));
    }
    const QString db = AddAccountSet(3, QStringLiteral("A"), rows);
    QDir().mkpath(RestoreFolder());

    StartService(Settings(server.Host(), server.Port(), server.User(), server.Password(), false));
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, kRows).rcv_state == 1; }, 60'000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList());
    for (int i = 1; i <= kRows; ++i) {
        EXPECT_EQ(ReadPicRow(db, i).rcv_state, 1) << i;
        EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("row%1.jpg").arg(i)),
                  PatternBytes(20'000, quint32(i)));
    }
    const QStringList commands = server.Commands();
    const qsizetype listings = commands.filter(QRegularExpression(QStringLiteral("^NLST"))).size();
    std::printf(
        "restore of %d rows from a folder of %d files, server %s SIZE: %lld commands (%.1f a row), "
        "%lld listings\n",
        kRows, kOthers + 2 * kRows, noSize ? "without" : "with", static_cast<long long>(commands.size()),
        double(commands.size()) / kRows, static_cast<long long>(listings));
    std::fflush(stdout);
    EXPECT_EQ(listings, noSize ? kRows : 0);
    EXPECT_LE(commands.size(), 30 * kRows);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultFtpBigFolderTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "WithoutSize" : "WithSize"); });

// A refused login is the server's answer, not a lost line: the attempt counts. Once the
// password is right again the next tick finishes the row.
TEST_F(FaultFtpTest, RefusedLoginCountsAndTheRowCompletesOnceTheLoginWorks) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    const QByteArray bytes = PatternBytes(70'000);
    BakFile(QStringLiteral("a.jpg"), bytes);
    FtpServerFixture server;
    HoldAfterFailure(kOtherFailure);

    StartService(Settings(server.Host(), server.Port(), server.User(), QStringLiteral("wrong"), true));
    ASSERT_TRUE(gate_.WaitHeld());
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 1);
    EXPECT_EQ(ReadPicRow(db, 1).snd_state, 0);
    Service().Settings().ftp.F_password = server.Password();  // the worker is held: nothing reads it
    gate_.Release();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }));
    SwitchOff();

    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList{kOtherFailure});
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 2);
    EXPECT_EQ(ReadFileBytes(server.PathOf(kFolder + QStringLiteral("/a.jpg"))), bytes);
}

// The restore folder refuses files: made immutable (root writes through a read-only mode)
// or read-only for other users.
bool MakeUnwritable(const QString& folder, bool on) {
    if (::geteuid() == 0)
        return QProcess::execute(QStringLiteral("chattr"),
                                 {on ? QStringLiteral("+i") : QStringLiteral("-i"), folder}) == 0;
    return QFile::setPermissions(
        folder, on ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

struct UnwritableCase {
    const char* name;
    bool fullDisk;  // else an unwritable folder
};

class FaultRestoreFolderTest : public FaultFtpTest, public ::testing::WithParamInterface<UnwritableCase> {};

// The file cannot be written: the row is not marked restored nor counted (a full or read-only
// disk says nothing about the picture), each attempt says so with the path and the system's
// reason, one error record stands for the outage, an older copy under the final name is
// untouched and no partial file remains; once the folder takes files again the row is
// restored at a later tick, beside the older copy.
TEST_P(FaultRestoreFolderTest, RowIsNotMarkedDoneNorCountedAndIsRestoredOnceTheFolderTakesFiles) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    FtpServerFixture server;
    const QByteArray bytes = PatternBytes(600'000, 7);
    QDir().mkpath(server.PathOf(kFolder));
    ASSERT_TRUE(WriteFileBytes(server.PathOf(kFolder + QStringLiteral("/a.jpg")), bytes));
    QDir().mkpath(RestoreFolder());
    const QByteArray older = QByteArrayLiteral("older copy");
    ASSERT_TRUE(WriteFileBytes(RestoreFolder() + QStringLiteral("a.jpg"), older));
    std::optional<FileSizeLimit> limit;
    if (GetParam().fullDisk) {
        limit.emplace(100'000);
    } else if (!MakeUnwritable(RestoreFolder(), true)) {
        GTEST_SKIP() << "cannot make a folder unwritable here (chattr needs root on a file system that has it)";
    }
    const QString localDisk = QStringLiteral("本地磁盘异常(60秒后自动重试)[ftp服务器](");
    const auto diskFailures = [this, localDisk] {
        QStringList found;
        for (const QString& text : TextsOfKind(EntryKind::Failure))
            if (text.startsWith(localDisk)) found << text;
        return found;
    };
    gate_.HoldWhen([&] { return diskFailures().size() == 2; });

    StartService(Settings(server.Host(), server.Port(), server.User(), server.Password(), false));
    const bool held = gate_.WaitHeld();
    if (limit)
        limit->Lift();
    else
        MakeUnwritable(RestoreFolder(), false);
    ASSERT_TRUE(held) << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    EXPECT_EQ(ReadPicRow(db, 1).rcv_state, 0);
    EXPECT_EQ(ReadPicRow(db, 1).rcv_times, 0);
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), diskFailures()) << "no other failure";
    const QString shown = diskFailures().first();
    // The path is the download's own short name beside the target, in the restore folder.
    EXPECT_TRUE(shown.contains(RestoreFolder())) << shown.toStdString();
    // The system's reason: a full disk, or a folder made immutable (root) or read-only.
    const QStringList reasons = GetParam().fullDisk ? QStringList{QStringLiteral("File too large")}
                                                    : QStringList{QStringLiteral("Operation not permitted"),
                                                                  QStringLiteral("Permission denied")};
    EXPECT_TRUE(std::any_of(reasons.begin(), reasons.end(), [&](const QString& r) { return shown.contains(r); }))
        << shown.toStdString();
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a.jpg")), older);
    EXPECT_EQ(QDir(RestoreFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.jpg")});
    gate_.Release();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).rcv_state == 1; }));
    SwitchOff();

    EXPECT_EQ(ReadPicRow(db, 1).rcv_times, 1);
    const QString errors = ReadErrorLogText(ProgramFolder());
    EXPECT_EQ(errors.count(LocationCode::kLocalDisk), 1) << errors.toStdString();
    EXPECT_EQ(errors.count(LocationCode::kFtpDownload), 0) << "the store leaves the record to the service";
    // The differing local file keeps its name; the restored copy stands beside it.
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a.jpg")), older);
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a (找回).jpg")), bytes);
    EXPECT_EQ(QDir(RestoreFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("a (找回).jpg"), QStringLiteral("a.jpg")}));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultRestoreFolderTest,
                         ::testing::Values(UnwritableCase{"Unwritable", false}, UnwritableCase{"Full", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
