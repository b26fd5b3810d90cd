// The local side of a backup or restore at the edges of real installations, from end to
// end: the real worker over PostgreSQL, the real FTP store and server. A backup or restore
// folder that is away for a while (a share, a drive mapped late, a NAS restarting), a
// picture the business program is still writing when its row is picked, and one that
// changes while it goes up, a variant written during the upload, a picture that cannot be read
// (another program holds it) and part files that cannot be written (the program's drive full).
// After each: no row given up or counted for what says nothing about the file, nothing written
// where the folder should be, and every file sent whole.
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <atomic>
#include <csignal>
#include <memory>
#include <optional>

#include "logs/LocationCodes.h"
#include "stores/ftp/FtpLanes.h"
#include "stores/ftp/FtpStore.h"
#include "support/ByteFiles.h"
#include "support/CountingStore.h"
#include "support/ErrorLogText.h"
#include "support/FaultWorkerGate.h"
#include "support/FileSizeLimit.h"
#include "support/FtpServerFixture.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "transfer/StatusTexts.h"

namespace {

const QString kFolder = QStringLiteral("图文备份");
const QString kOtherFailure = QStringLiteral("其它异常(60秒后自动重试)[ftp服务器]()");
const QString kFolderRecord = QStringLiteral("Srv_10003");

// Root reads a file whatever its mode: the threads started while this lives (the service's
// worker) go without the capabilities that override file permissions, so a file of mode 000
// cannot be read by them, as a file another program holds cannot be. Nothing changes for
// other users, whom the mode alone keeps out.
class NoPermissionOverride {
public:
    NoPermissionOverride() {
        if (::geteuid() != 0 || ::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            dropped[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
        active_ = ::syscall(SYS_capset, &header_, dropped) == 0;
    }
    ~NoPermissionOverride() {
        if (active_) ::syscall(SYS_capset, &header_, saved_);
    }
    bool Works() const { return ::geteuid() != 0 || active_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};
// A file as a share or a copy tool brings it: complete, last written an hour ago.
bool WriteOldFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
           file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
}

bool AppendBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

class FaultLocalFilesTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        setup_.ftpPartPauseMs = 0;
        setup_.serviceStableSeconds = 3;
    }

    void TearDown() override {
        clock_.SetSleepHook({});
        ServiceTest::TearDown();  // the service goes first: it still calls its drivers
        counting_.reset();
        ftp_.reset();
    }

    ServiceSettings Settings(const FtpServerFixture& server, bool backup) const {
        ServiceSettings s;
        s.M_flag0 = backup ? 1 : 0;
        s.M_flag1 = backup ? 0 : 1;
        s.Bak_path = BakFolder();
        s.Restore_path = RestoreFolder();
        s.ftp.F_flag = 1;
        s.ftp.F_host = server.Host();
        s.ftp.F_port = server.Port();
        s.ftp.F_username = server.User();
        s.ftp.F_password = server.Password();
        s.ftp.F_folder = kFolder;
        return s;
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

    int FolderRecords() const { return int(ReadErrorLogText(ProgramFolder()).count(kFolderRecord)); }
    QStringList LocalDiskFailures() const {
        QStringList found;
        for (const QString& text : TextsOfKind(EntryKind::Failure))
            if (text.startsWith(QStringLiteral("本地磁盘异常(60秒后自动重试)[ftp服务器]("))) found << text;
        return found;
    }

    std::unique_ptr<FtpLanes> ftp_;
    std::unique_ptr<CountingStore> counting_;
};

// The backup folder is renamed away while three rows wait, for more than two ticks of the
// 60-second clock: no row is given up or counted, each pick says so in the list, one error
// record stands for the whole outage, and once the folder is back every row goes whole.
TEST_F(FaultLocalFilesTest, BackupFolderAwayGivesNoRowUpAndTheRowsGoOnOnceItIsBack) {
    QList<PicRow> rows;
    QList<QByteArray> bytes;
    for (int i = 1; i <= 3; ++i) {
        const QString name = QStringLiteral("p%1.jpg").arg(i);
        rows.append({.picfileid = i, .filename = name});
        bytes.append(PatternBytes(30'000 * i, quint32(i)));
        BakFile(name, bytes.last());
    }
    const QString db = AddAccountSet(3, QStringLiteral("A"), rows);
    FtpServerFixture server;
    ASSERT_TRUE(QDir(ProgramFolder()).rename(QStringLiteral("bak"), QStringLiteral("bak-away")));

    StartService(Settings(server, true));
    ASSERT_TRUE(WaitForFakeTime(150'000));
    const QString away = QStringLiteral("备份文件夹无法访问(60秒后自动重试)：") + BakFolder();
    const QStringList failures = TextsOfKind(EntryKind::Failure);
    EXPECT_GE(failures.size(), 2);
    EXPECT_EQ(failures, QStringList(failures.size(), away));
    EXPECT_EQ(FolderRecords(), 1);
    EXPECT_EQ(counting_->Runs(), 0);
    for (int i = 1; i <= 3; ++i) {
        const PicRow row = ReadPicRow(db, i);
        EXPECT_EQ(row.snd_state, 0) << i;
        EXPECT_EQ(row.snd_times, 0) << i;
    }

    ASSERT_TRUE(QDir(ProgramFolder()).rename(QStringLiteral("bak-away"), QStringLiteral("bak")));
    // Every row, as rows in flight at once may end in any order.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return ReadPicRow(db, 1).snd_state == 1 && ReadPicRow(db, 2).snd_state == 1 &&
                   ReadPicRow(db, 3).snd_state == 1;
        },
        60'000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    EXPECT_EQ(FolderRecords(), 1);
    for (int i = 1; i <= 3; ++i) {
        const PicRow row = ReadPicRow(db, i);
        EXPECT_EQ(row.snd_state, 1) << i;
        EXPECT_EQ(row.snd_times, 1) << i;
        EXPECT_EQ(ReadFileBytes(server.PathOf(kFolder + QStringLiteral("/p%1.jpg").arg(i))), bytes.at(i - 1)) << i;
    }
}

// The restore folder lies on a share that is away (its parent folder is missing): nothing is
// made in its place, no row is counted, one error record; once the share is back the folder
// is made inside it and the rows are restored there.
TEST_F(FaultLocalFilesTest, RestoreFolderAwayIsNotMadeElsewhereAndTheRowsAreRestoredOnceItIsBack) {
    FtpServerFixture server;
    ASSERT_TRUE(QDir().mkpath(server.PathOf(kFolder)));
    const QByteArray first = PatternBytes(40'000, 1);
    const QByteArray second = PatternBytes(25'000, 2);
    ASSERT_TRUE(WriteFileBytes(server.PathOf(kFolder + QStringLiteral("/r1.jpg")), first));
    ASSERT_TRUE(WriteFileBytes(server.PathOf(kFolder + QStringLiteral("/r2.jpg")), second));
    const QString db = AddAccountSet(3, QStringLiteral("A"),
                                     {{.picfileid = 1, .filename = QStringLiteral("r1.jpg")},
                                      {.picfileid = 2, .filename = QStringLiteral("r2.jpg")}});
    const QString share = ProgramFolder() + QStringLiteral("/share");
    ServiceSettings settings = Settings(server, false);
    settings.Restore_path = share + QStringLiteral("/restore/");

    StartService(settings);
    ASSERT_TRUE(WaitForFakeTime(130'000));
    const QStringList failures = TextsOfKind(EntryKind::Failure);
    EXPECT_GE(failures.size(), 2);
    EXPECT_EQ(failures, QStringList(failures.size(),
                                    QStringLiteral("恢复文件夹无法访问(60秒后自动重试)：") + settings.Restore_path));
    EXPECT_FALSE(QFileInfo::exists(share));
    EXPECT_EQ(FolderRecords(), 1);
    EXPECT_EQ(counting_->Runs(), 0);
    EXPECT_EQ(ReadPicRow(db, 1).rcv_times, 0);

    ASSERT_TRUE(QDir().mkdir(share));
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 2).rcv_state == 1; }, 60'000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    EXPECT_EQ(FolderRecords(), 1);
    EXPECT_EQ(ReadPicRow(db, 1).rcv_state, 1);
    EXPECT_EQ(ReadPicRow(db, 1).rcv_times, 1);
    EXPECT_EQ(ReadFileBytes(settings.Restore_path + QStringLiteral("r1.jpg")), first);
    EXPECT_EQ(ReadFileBytes(settings.Restore_path + QStringLiteral("r2.jpg")), second);
}

// The business program keeps writing the oldest row's picture (a chunk every half second of
// the worker's clock): the row is passed over, uncounted, while the row behind it goes; once
// the writing stops and the file has been still for the settle time it goes up whole, once.
TEST_F(FaultLocalFilesTest, AFileStillBeingWrittenWaitsWithoutHoldingUpTheRowsBehindAndGoesWhole) {
    const QString db = AddAccountSet(
        3, QStringLiteral("A"),
        {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}, {.picfileid = 2, .filename = QStringLiteral("b.jpg")}});
    const QString growing = BakFolder() + QStringLiteral("a.jpg");
    ASSERT_TRUE(WriteFileBytes(growing, PatternBytes(5000, 1)));
    const QByteArray other = PatternBytes(60'000, 2);
    BakFile(QStringLiteral("b.jpg"), other);
    FtpServerFixture server;
    std::atomic<bool> writing{true};
    std::atomic<qint64> lastWriteMs{0};
    std::atomic<quint32> chunks{0};
    clock_.SetSleepHook([&](qint64 nowMs) {
        if (!writing || nowMs - lastWriteMs < 500) return;
        lastWriteMs = nowMs;
        AppendBytes(growing, PatternBytes(3000, 10 + chunks++));
    });

    StartService(Settings(server, true));
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 2).snd_state == 1; }, 60'000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    EXPECT_EQ(ReadPicRow(db, 1).snd_state, 0);
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 0);
    EXPECT_EQ(counting_->Runs(), 1);
    EXPECT_TRUE(QDir(server.PathOf(kFolder)).entryList({QStringLiteral("a.jpg*")}, QDir::Files).isEmpty());
    writing = false;
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 60'000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    EXPECT_GE(chunks, 4u);
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList());
    EXPECT_EQ(counting_->Runs(), 2);
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 1);
    EXPECT_EQ(ReadFileBytes(server.PathOf(kFolder + QStringLiteral("/a.jpg"))), ReadFileBytes(growing));
    EXPECT_EQ(ReadFileBytes(server.PathOf(kFolder + QStringLiteral("/b.jpg"))), other);
}

// The file grows in the pause before its second part goes out: the upload is not taken as
// done nor counted; the next tick sends the grown file whole.
TEST_F(FaultLocalFilesTest, AFileThatGrowsDuringItsUploadIsNotDoneAndIsSentAgainWhole) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    BakFile(QStringLiteral("a.jpg"), PatternBytes(2 * kFtpPartSize + 300, 1));
    const QString path = BakFolder() + QStringLiteral("a.jpg");
    setup_.ftpPartPauseMs = 100;  // the pause before each part sleeps on the test clock
    FtpServerFixture server;
    std::atomic<bool> grown{false};
    clock_.SetSleepHook([&](qint64) {
        if (counting_ && counting_->Running() && !grown.exchange(true)) AppendBytes(path, PatternBytes(70'000, 9));
    });

    StartService(Settings(server, true));
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 60'000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    ASSERT_TRUE(grown);
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList{kOtherFailure});
    const QList<qint64> runs = counting_->RunsAtMs();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_GE(runs[1], kStartMs + 60'000);
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 1);
    const QByteArray whole = ReadFileBytes(path);
    EXPECT_EQ(whole.size(), 2 * kFtpPartSize + 300 + 70'000);
    EXPECT_EQ(ReadFileBytes(server.PathOf(kFolder + QStringLiteral("/a.jpg"))), whole);
}

struct LocalDiskCase {
    const char* name;
    bool partsFull;  // else the picture cannot be read
};

class FaultLocalDiskTest : public FaultLocalFilesTest, public ::testing::WithParamInterface<LocalDiskCase> {};

// The picture cannot be read (mode 000, as a file another program holds), or its part files
// cannot be written (the program's drive full): two ticks of the 60-second clock pass without
// the row being counted, each attempt shows the path and the system's reason, one error record
// stands for the outage; once the file can be read and the parts written the row goes whole.
TEST_P(FaultLocalDiskTest, ABackupThatMeetsLocalDiskTroubleIsNotCountedAndGoesOnceItIsOver) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    const QByteArray bytes = PatternBytes(kFtpPartSize + 300'000, 5);
    BakFile(QStringLiteral("a.jpg"), bytes);
    const QString path = BakFolder() + QStringLiteral("a.jpg");
    FtpServerFixture server;
    std::optional<FileSizeLimit> limit;
    std::optional<NoPermissionOverride> noOverride;
    if (GetParam().partsFull) {
        setup_.ftpPartPauseMs = 1;  // the file goes up in part files
        limit.emplace(200'000);
    } else {
        noOverride.emplace();
        if (!noOverride->Works()) GTEST_SKIP() << "cannot drop the permission override here";
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
    }
    FaultWorkerGate gate(clock_);
    gate.HoldWhen([&] { return LocalDiskFailures().size() == 2; });

    StartService(Settings(server, true));
    const bool held = gate.WaitHeld();
    if (limit) limit->Lift();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(held) << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), LocalDiskFailures()) << "no other failure";
    const QString shown = LocalDiskFailures().first();
    EXPECT_TRUE(shown.contains(GetParam().partsFull ? QStringLiteral("T_BlockList") : path)) << shown.toStdString();
    EXPECT_TRUE(
        shown.contains(GetParam().partsFull ? QStringLiteral("File too large") : QStringLiteral("Permission denied")))
        << shown.toStdString();
    EXPECT_GE(clock_.MonotonicMs(), kStartMs + 60'000) << "the second attempt waited for the tick";
    EXPECT_EQ(ReadPicRow(db, 1).snd_state, 0);
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 0);
    gate.Release();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 60'000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 1);
    EXPECT_EQ(counting_->Runs(), 3);
    const QString errors = ReadErrorLogText(ProgramFolder());
    EXPECT_EQ(errors.count(LocationCode::kLocalDisk), 1) << errors.toStdString();
    EXPECT_EQ(errors.count(LocationCode::kFtpUpload), 0) << "the store leaves the record to the service";
    EXPECT_EQ(ReadFileBytes(server.PathOf(kFolder + QStringLiteral("/a.jpg"))), bytes);
    EXPECT_EQ(QDir(server.PathOf(kFolder)).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.jpg")});
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultLocalDiskTest,
                         ::testing::Values(LocalDiskCase{"Unreadable", false}, LocalDiskCase{"PartsFull", true}),
                         [](const auto& info) { return std::string(info.param.name); });
// The backup folder is an empty mount point for the first minute of the worker's clock (the
// share not mounted yet), then the share is mounted with the rows' files. Even at
// MissingAfterMinutes 0 no row is given up meanwhile: an empty folder is away, one error
// record for the outage, a failure entry per pick; once the files are there every row goes.
TEST_F(FaultLocalFilesTest, AnEmptyMountPointGivesNoRowUpAndEveryRowGoesOnceTheShareIsMounted) {
    QList<PicRow> rows;
    QList<QByteArray> bytes;
    for (int i = 1; i <= 3; ++i) {
        rows.append({.picfileid = i, .filename = QStringLiteral("p%1.jpg").arg(i)});
        bytes.append(PatternBytes(20'000 * i, quint32(i)));
    }
    const QString db = AddAccountSet(3, QStringLiteral("A"), rows);
    FtpServerFixture server;
    setup_.missingAfterMinutes = 0;
    std::atomic<bool> mounted{false};
    clock_.SetSleepHook([&](qint64 nowMs) {
        if (nowMs < kStartMs + 60'000 || mounted.exchange(true)) return;
        for (int i = 1; i <= 3; ++i) WriteOldFile(BakFolder() + QStringLiteral("p%1.jpg").arg(i), bytes.at(i - 1));
    });

    StartService(Settings(server, true));
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 3).snd_state != 0; }, 60'000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    ASSERT_TRUE(mounted);
    const QString empty = QStringLiteral("备份文件夹中没有任何文件(60秒后自动重试)：") + BakFolder();
    const QStringList failures = TextsOfKind(EntryKind::Failure);
    EXPECT_GE(failures.size(), 1);
    EXPECT_EQ(failures, QStringList(failures.size(), empty));
    EXPECT_EQ(FolderRecords(), 1);
    const QList<qint64> runs = counting_->RunsAtMs();
    ASSERT_EQ(runs.size(), 3);
    EXPECT_GE(runs.first(), kStartMs + 60'000);
    for (int i = 1; i <= 3; ++i) {
        const PicRow row = ReadPicRow(db, i);
        EXPECT_EQ(row.snd_state, 1) << i;
        EXPECT_EQ(row.snd_times, 1) << i;
        EXPECT_EQ(ReadFileBytes(server.PathOf(kFolder + QStringLiteral("/p%1.jpg").arg(i))), bytes.at(i - 1)) << i;
    }
}

// Restore from an FTP folder that is not there for a while, then there but empty, then
// holding the rows' files: the folder is never made by the restore and no row is counted
// or given up while it is away or empty. A row whose file never comes is given up only after
// MissingAfterMinutes (3 here) of the worker's clock, shown each minute meanwhile.
TEST_F(FaultLocalFilesTest, RestoreFromAStoreFolderThatIsAwayOrEmptyGivesNoRowUp) {
    FtpServerFixture server;
    const QString remote = server.PathOf(kFolder);
    const QByteArray first = PatternBytes(30'000, 1);
    const QByteArray second = PatternBytes(12'000, 2);
    const QString db = AddAccountSet(3, QStringLiteral("A"),
                                     {{.picfileid = 1, .filename = QStringLiteral("r1.jpg"), .snd_state = 1},
                                      {.picfileid = 2, .filename = QStringLiteral("r2.jpg"), .snd_state = 1},
                                      {.picfileid = 3, .filename = QStringLiteral("never.jpg"), .snd_state = 1}});
    setup_.missingAfterMinutes = 3;
    std::atomic<int> phase{0};
    std::atomic<bool> madeByTheRestore{false};
    clock_.SetSleepHook([&](qint64 nowMs) {
        if (phase == 0 && nowMs >= kStartMs + 70'000) {
            madeByTheRestore = QFileInfo::exists(remote);
            QDir().mkpath(remote);
            phase = 1;
        } else if (phase == 1 && nowMs >= kStartMs + 140'000) {
            WriteOldFile(remote + QStringLiteral("/r1.jpg"), first);
            WriteOldFile(remote + QStringLiteral("/r2.jpg"), second);
            phase = 2;
        }
    });

    StartService(Settings(server, false));
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 3).rcv_state == 2; }, 60'000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    EXPECT_FALSE(madeByTheRestore);
    EXPECT_FALSE(server.Log().contains(QStringLiteral("MKD")));
    ASSERT_EQ(phase, 2);
    for (int i = 1; i <= 2; ++i) {
        const PicRow row = ReadPicRow(db, i);
        EXPECT_EQ(row.rcv_state, 1) << i;
        EXPECT_EQ(row.rcv_times, 1) << i;  // nothing counted while the folder was away or empty
    }
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("r1.jpg")), first);
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("r2.jpg")), second);
    QStringList failures = TextsOfKind(EntryKind::Failure);
    const qsizetype away = failures.count(kOtherFailure);
    EXPECT_GE(away, 2);  // a tick or more with the folder not there, and with it empty
    failures.removeAll(kOtherFailure);
    const QString waiting = QStringLiteral("[ftp服务器/图文不存在](%1分钟内仍不存在则放弃，60秒后自动重试)");
    EXPECT_EQ(failures,
              (QStringList{waiting.arg(3), waiting.arg(2), waiting.arg(1), QStringLiteral("[ftp服务器/图文不存在]")}));
    const QString errors = ReadErrorLogText(ProgramFolder());
    EXPECT_TRUE(errors.contains(QStringLiteral("ftp服务器上没有文件夹“%1”（恢复时不新建）").arg(kFolder)));
    EXPECT_TRUE(errors.contains(QStringLiteral("ftp服务器上的文件夹“%1”中没有任何文件！").arg(kFolder)));
}

// The business program writes the thumbnail while the picture goes up. The row is recorded
// done only with the thumbnail on the store: one written complete (a copy that keeps its
// time) goes at once after the picture, in the same attempt; one still fresh makes the row
// wait, uncounted, until it has settled, and the row goes again whole.
TEST_F(FaultLocalFilesTest, AVariantWrittenDuringTheUploadIsOnTheStoreWhenTheRowIsDone) {
    for (const bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "fresh" : "complete");
        sink_.Clear();
        ClearAccountSets();
        const QString db =
            AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
        QDir(BakFolder()).removeRecursively();
        QDir().mkpath(BakFolder());
        const QByteArray picture = PatternBytes(2 * kFtpPartSize + 300, 1);
        const QByteArray thumbnail = PatternBytes(7'000, 2);
        BakFile(QStringLiteral("a.jpg"), picture);
        const QString thumbnailPath = BakFolder() + QStringLiteral("l_a.jpg");
        setup_.ftpPartPauseMs = 100;  // the pause before each part sleeps on the test clock
        FtpServerFixture server;
        std::atomic<bool> written{false};
        clock_.SetSleepHook([&](qint64) {
            if (!counting_ || !counting_->Running() || written.exchange(true)) return;
            if (fresh) {
                WriteFileBytes(thumbnailPath, thumbnail);
            } else {
                WriteOldFile(thumbnailPath, thumbnail);
            }
        });

        StartService(Settings(server, true));
        ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 60'000))
            << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
        SwitchOff();
        clock_.SetSleepHook({});

        ASSERT_TRUE(written);
        EXPECT_EQ(ReadFileBytes(server.PathOf(kFolder + QStringLiteral("/l_a.jpg"))), thumbnail);
        EXPECT_EQ(ReadFileBytes(server.PathOf(kFolder + QStringLiteral("/a.jpg"))), picture);
        EXPECT_EQ(ReadPicRow(db, 1).snd_times, 1);
        EXPECT_EQ(counting_->Runs(), 2);
        EXPECT_EQ(TextsOfKind(EntryKind::Failure), fresh ? QStringList{kOtherFailure} : QStringList())
            << ReadErrorLogText(ProgramFolder()).toStdString();
        EXPECT_EQ(TextsOfKind(EntryKind::Success).size(), 1);
    }
}

}  // namespace
