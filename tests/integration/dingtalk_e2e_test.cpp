// A backup to the DingTalk drive and FTP together (and the netdisk), and a restore from the
// DingTalk drive, from end to end: the real worker over account sets in PostgreSQL, the real
// DingTalk and Baidu stores against the HTTPS fake, the real FTP store against the FTP
// server, the files on disk.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <cstdio>

#include "stores/baidu/BaiduLanes.h"
#include "stores/dingtalk/DingtalkLanes.h"
#include "stores/ftp/FtpLanes.h"
#include "stores/ftp/FtpStore.h"
#include "support/ByteFiles.h"
#include "support/DingtalkFake.h"
#include "support/FtpServerFixture.h"
#include "support/HttpsFakeFixture.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"

namespace {

struct PictureFile {
    QString name;
    QByteArray bytes;
};

class DingtalkE2eTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        setup_.ftpPartPauseMs = 0;
        fake_.ApplyTo(setup_);
        ding_.ApplyTo(setup_);
    }

    void TearDown() override {
        ServiceTest::TearDown();  // the service goes first: it still calls its drivers
        dingtalk_.reset();
        ftp_.reset();
        baidu_.reset();
    }

    // The DingTalk login the user types (everything else is learned), FTP when a server is
    // given.
    ServiceSettings Settings(bool backup, const FtpServerFixture* server) const {
        ServiceSettings s;
        s.M_flag0 = backup ? 1 : 0;
        s.M_flag1 = backup ? 0 : 1;
        s.Bak_path = BakFolder();
        s.Restore_path = RestoreFolder();
        ApplyDingtalkLogin(s.dingtalk, QStringLiteral("pictures"));
        if (server) ApplyFtpLogin(s, *server, QStringLiteral("图文备份"));
        return s;
    }

    // A new service over config.ini as the program would find it (keys learned by an
    // earlier service stay there), with the real stores in their slots.
    void StartService(const ServiceSettings& settings, bool keepLearned = false) {
        if (!keepLearned) WriteSettings(settings);
        CreateService({false, false, false});
        dingtalk_ = MakeDingtalkLanes(setup_);
        ftp_ = std::make_unique<FtpLanes>();
        baidu_ = MakeBaiduLanes(setup_);
        Service().SetStoreDriver(StoreKind::Dingtalk, dingtalk_.get());
        Service().SetStoreDriver(StoreKind::Ftp, ftp_.get());
        Service().SetStoreDriver(StoreKind::Baidu, baidu_.get());
        sink_.Clear();
        SwitchOn();
    }

    std::optional<QByteArray> DriveFile(const QString& name) {
        return ding_.FileIn(Service().Settings().dingtalk.D_folderid, name);
    }

    HttpsFakeFixture fake_;
    DingtalkFake ding_{fake_};
    std::unique_ptr<StoreDriver> dingtalk_;
    std::unique_ptr<FtpLanes> ftp_;
    std::unique_ptr<StoreDriver> baidu_;
};

TEST_F(DingtalkE2eTest, RowsGoToBothStoresAndComeBackFromTheDriveByteForByte) {
    const QString db = AddAccountSet(3, QStringLiteral("账套A"),
                                     {{.picfileid = 1, .filename = QStringLiteral("合同 扫描.jpg")},
                                      {.picfileid = 2, .filename = QStringLiteral("b.png")}});
    // Two parts for the main file; one variant of the first row and three of the second
    // never existed.
    const QList<PictureFile> first{{QStringLiteral("合同 扫描.jpg"), PatternBytes(1'048'577, 1)},
                                   {QStringLiteral("l_合同 扫描.jpg"), PatternBytes(300'000, 2)},
                                   {QStringLiteral("m_合同 扫描.jpg"), PatternBytes(7, 3)}};
    const QList<PictureFile> second{{QStringLiteral("b.png"), PatternBytes(1'048'576, 4)}};
    for (const QList<PictureFile>& row : {first, second})
        for (const PictureFile& f : row) BakFile(f.name, f.bytes);
    FtpServerFixture server;

    StartService(Settings(true, &server));
    ASSERT_TRUE(WaitUntil([&] { return sink_.EntriesOfKind(EntryKind::Success).size() == 2; }, 60000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    const QRegularExpression bothStores(
        QStringLiteral("^\\[ftp服务器/耗时：\\d+(秒|毫秒)\\]\\[钉盘/耗时：\\d+(秒|毫秒)\\]$"));
    for (const QString& text : TextsOfKind(EntryKind::Success))
        EXPECT_TRUE(bothStores.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList());
    for (const QList<PictureFile>& row : {first, second}) {
        for (const PictureFile& f : row) {
            EXPECT_EQ(DriveFile(f.name), f.bytes) << f.name.toStdString();
            EXPECT_EQ(ReadFileBytes(server.PathOf(QStringLiteral("图文备份/") + f.name)), f.bytes);
        }
    }
    for (const int id : {1, 2}) {
        const PicRow row = ReadPicRow(db, id);
        EXPECT_EQ(row.snd_state, 1) << id;
        EXPECT_EQ(row.snd_times, 1) << id;
    }

    // Back from the drive alone: the FTP server is gone; the learned keys stay in config.ini.
    server.Stop();
    ServiceSettings restore = Settings(false, nullptr);
    restore.dingtalk.D_access_token = Service().Settings().dingtalk.D_access_token;
    restore.dingtalk.D_date_token = Service().Settings().dingtalk.D_date_token;
    StartService(restore);
    ASSERT_TRUE(WaitUntil([&] { return sink_.EntriesOfKind(EntryKind::Success).size() == 2; }, 60000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    for (const QList<PictureFile>& row : {first, second})
        for (const PictureFile& f : row)
            EXPECT_EQ(ReadFileBytes(RestoreFolder() + f.name), f.bytes) << f.name.toStdString();
    EXPECT_EQ(QDir(RestoreFolder()).entryList(QDir::Files | QDir::Hidden).size(), first.size() + second.size());
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList());
    for (const int id : {1, 2}) {
        const PicRow row = ReadPicRow(db, id);
        EXPECT_EQ(row.rcv_state, 1) << id;
        EXPECT_EQ(row.rcv_times, 1) << id;
    }
    EXPECT_TRUE(sink_.StoreCaptions().contains(QStringLiteral("[钉盘恢复中...]")));
}

// The FTP store runs beside the drive: while the drive's part upload hangs, the FTP server
// gets the file. A stop then ends the drive's run, and the row's one fate is a failure of the
// drive alone, not counted.
TEST_F(DingtalkE2eTest, TheFtpStoreGoesOnBesideAHangingDriveAndAStopThenCountsNothing) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    const QByteArray bytes = PatternBytes(3 * 1'048'576);
    BakFile(QStringLiteral("a.jpg"), bytes);
    fake_.Fail(QJsonObject{{QStringLiteral("route"), QStringLiteral("oss_part")},
                           {QStringLiteral("kind"), QStringLiteral("hang")},
                           {QStringLiteral("ms"), 120000},
                           {QStringLiteral("times"), -1}});
    FtpServerFixture server;
    StartService(Settings(true, &server));
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(server.PathOf(QStringLiteral("图文备份/a.jpg"))); }, 60000));
    ASSERT_TRUE(WaitUntil([&] { return sink_.StoreCaptions().contains(QStringLiteral("[钉盘备份中...]a.jpg")); }));
    SwitchOff();

    EXPECT_EQ(Service().Worker().Get(), WorkerState::Ended);
    EXPECT_EQ(ReadFileBytes(server.PathOf(QStringLiteral("图文备份/a.jpg"))), bytes);
    EXPECT_FALSE(DriveFile(QStringLiteral("a.jpg")).has_value());
    const QStringList failures = TextsOfKind(EntryKind::Failure);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().contains(QStringLiteral("[钉盘]"))) << failures.first().toStdString();
    EXPECT_FALSE(failures.first().contains(QStringLiteral("[ftp服务器]"))) << failures.first().toStdString();
    EXPECT_TRUE(TextsOfKind(EntryKind::Success).isEmpty());
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 0);
    EXPECT_EQ(row.snd_times, 0);
}

// A variant of 0 bytes (the business application wrote an empty thumbnail) is no reason to
// give a row up: it goes to the drive and the FTP server as an empty file; the netdisk takes
// no empty file, so there it is left out and the row still done.
TEST_F(DingtalkE2eTest, EmptyVariantGoesUpEmptyAndTheRowIsDone) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    BakFile(QStringLiteral("a.jpg"), PatternBytes(5000, 1));
    BakFile(QStringLiteral("s_a.jpg"), QByteArray());
    FtpServerFixture server;
    ServiceSettings s = Settings(true, &server);
    ApplyBaiduLogin(s, fake_, QStringLiteral("code-empty"));
    s.baidu.B_N_folder = QStringLiteral("图文");

    StartService(s);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return !sink_.EntriesOfKind(EntryKind::Success).isEmpty() ||
                   !sink_.EntriesOfKind(EntryKind::Failure).isEmpty();
        },
        60000));
    SwitchOff();

    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList());
    EXPECT_EQ(DriveFile(QStringLiteral("s_a.jpg")), QByteArray());
    EXPECT_EQ(DriveFile(QStringLiteral("a.jpg")), PatternBytes(5000, 1));
    EXPECT_TRUE(QFileInfo(server.PathOf(QStringLiteral("图文备份/s_a.jpg"))).isFile());
    EXPECT_EQ(QFileInfo(server.PathOf(QStringLiteral("图文备份/s_a.jpg"))).size(), 0);
    EXPECT_EQ(fake_.BaiduFile(QStringLiteral("/apps/澄枫映册助手/图文/a.jpg")), PatternBytes(5000, 1));
    EXPECT_FALSE(fake_.BaiduFile(QStringLiteral("/apps/澄枫映册助手/图文/s_a.jpg")).has_value());
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 1);
    EXPECT_EQ(row.snd_times, 1);

    // Back from the FTP server alone: the empty variant comes back as an empty file.
    ServiceSettings restore = Settings(false, &server);
    restore.dingtalk.D_flag = 0;
    StartService(restore);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return !sink_.EntriesOfKind(EntryKind::Success).isEmpty() ||
                   !sink_.EntriesOfKind(EntryKind::Failure).isEmpty();
        },
        60000));
    SwitchOff();
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList());
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a.jpg")), PatternBytes(5000, 1));
    EXPECT_TRUE(QFileInfo(RestoreFolder() + QStringLiteral("s_a.jpg")).isFile());
    EXPECT_EQ(QFileInfo(RestoreFolder() + QStringLiteral("s_a.jpg")).size(), 0);
    EXPECT_EQ(ReadPicRow(db, 1).rcv_state, 1);
}

// Restore from the drive: an empty variant comes back empty; a row whose picture is gone
// and only a thumbnail left is given up as missing, never recorded restored; the restore
// folder typed without its last separator still receives the files inside it.
TEST_F(DingtalkE2eTest, RestoreNeedsThePictureItselfAndBringsEmptyVariantsBackEmpty) {
    setup_.missingAfterMinutes = 0;  // the row missing here is given up at first sight
    const QString db = AddAccountSet(3, QStringLiteral("A"),
                                     {{.picfileid = 1, .filename = QStringLiteral("a.jpg"), .snd_state = 1},
                                      {.picfileid = 2, .filename = QStringLiteral("b.jpg"), .snd_state = 1}});
    const QString space = ding_.AddSpace(QStringLiteral("图文备份"));
    const QString folder = ding_.AddFolder(space, QStringLiteral("pictures")).first;
    ding_.Seed(space, folder, QStringLiteral("a.jpg"), PatternBytes(3000, 1));
    ding_.Seed(space, folder, QStringLiteral("s_a.jpg"), QByteArray());
    ding_.Seed(space, folder, QStringLiteral("l_b.jpg"), PatternBytes(50, 2));
    ServiceSettings s = Settings(false, nullptr);
    s.Restore_path = RestoreFolder().chopped(1);

    StartService(s);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return sink_.EntriesOfKind(EntryKind::Success).size() + sink_.EntriesOfKind(EntryKind::Failure).size() >= 2;
        },
        60000));
    SwitchOff();

    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a.jpg")), PatternBytes(3000, 1));
    EXPECT_TRUE(QFileInfo(RestoreFolder() + QStringLiteral("s_a.jpg")).isFile());
    EXPECT_EQ(QFileInfo(RestoreFolder() + QStringLiteral("s_a.jpg")).size(), 0);
    EXPECT_FALSE(QFile::exists(RestoreFolder().chopped(1) + QStringLiteral("a.jpg")));
    EXPECT_EQ(ReadPicRow(db, 1).rcv_state, 1);
    const PicRow withoutPicture = ReadPicRow(db, 2);
    EXPECT_EQ(withoutPicture.rcv_state, 2);
    EXPECT_EQ(withoutPicture.rcv_times, 4);
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList{QStringLiteral("[钉盘/图文不存在]")});
}

// Rows restored from a drive folder of 10,000 files: one listing of the folder serves every
// row, whatever variants the rows lack, and each file present is asked for once.
TEST_F(DingtalkE2eTest, RestoreFromAFolderOfTenThousandFilesListsItOnce) {
    constexpr int kRows = 30;
    QList<PicRow> rows;
    for (int i = 1; i <= kRows; ++i)
        rows.append({.picfileid = i, .filename = QStringLiteral("p%1.jpg").arg(i), .snd_state = 1});
    const QString db = AddAccountSet(3, QStringLiteral("A"), rows);
    const QString space = ding_.AddSpace(QStringLiteral("图文备份"));
    const QString folder = ding_.AddFolder(space, QStringLiteral("pictures")).first;
    ding_.SeedMany(space, folder, QStringLiteral("older"), 10000);
    for (int i = 1; i <= kRows; ++i) {
        ding_.Seed(space, folder, QStringLiteral("p%1.jpg").arg(i), PatternBytes(2000, i));
        ding_.Seed(space, folder, QStringLiteral("m_p%1.jpg").arg(i), PatternBytes(40, i));
    }
    fake_.Reset();

    StartService(Settings(false, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return sink_.EntriesOfKind(EntryKind::Success).size() == kRows; }, 120000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    const auto count = [this](const char* route) { return int(fake_.Requests(QString::fromLatin1(route)).size()); };
    const int files = 10000 + 2 * kRows;
    std::printf(
        "[ figures  ] %d rows restored from a drive folder of %d files: %d listing pages, %d "
        "download-information requests, %d downloads, %d token and %d folder requests\n",
        kRows, files, count("dingtalk_list"), count("dingtalk_download_info"), count("oss_download"),
        count("dingtalk_token"), count("dingtalk_folder"));
    EXPECT_EQ(count("dingtalk_list"), (files + 49) / 50);
    EXPECT_EQ(count("dingtalk_download_info"), 2 * kRows);
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList());
    for (int i = 1; i <= kRows; ++i) {
        EXPECT_EQ(ReadPicRow(db, i).rcv_state, 1) << i;
        EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("p%1.jpg").arg(i)), PatternBytes(2000, i)) << i;
    }
}

// A row sent again on purpose after its local file changed (cut short here): every store
// keeps its copy of the old bytes beside the new one under the dated name, and the row's
// netdisk id is the new file's.
TEST_F(DingtalkE2eTest, ReSendKeepsTheOlderCopyBesideTheNewOneOnEveryStore) {
    const QString db =
        AddAccountSet(3, QStringLiteral("账套A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    BakFile(QStringLiteral("a.jpg"), PatternBytes(5000, 1));
    FtpServerFixture server;
    ServiceSettings settings = Settings(true, &server);
    ApplyBaiduLogin(settings, fake_, QStringLiteral("code-resend"));
    settings.baidu.B_N_folder = QStringLiteral("图文备份");
    StartService(settings);
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 60000));
    SwitchOff();

    BakFile(QStringLiteral("a.jpg"), PatternBytes(1200, 2));
    Exec(db, QStringLiteral("update aa_picfile set snd_state=0,snd_times=0,snd_date=NULL where picfileid=1"));
    StartService(settings, true);
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 60000));
    SwitchOff();
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList());

    const QRegularExpression kept(QStringLiteral("^a\\.\\d{14}\\.jpg$"));
    const QStringList ftpKept = QDir(server.PathOf(QStringLiteral("图文备份"))).entryList(QDir::Files).filter(kept);
    ASSERT_EQ(ftpKept.size(), 1);
    EXPECT_EQ(ReadFileBytes(server.PathOf(QStringLiteral("图文备份/a.jpg"))), PatternBytes(1200, 2));
    EXPECT_EQ(ReadFileBytes(server.PathOf(QStringLiteral("图文备份/") + ftpKept[0])), PatternBytes(5000, 1));

    QStringList driveKept;
    for (const QJsonValue& f : ding_.Files())
        if (kept.match(f.toObject().value(u"name").toString()).hasMatch())
            driveKept << f.toObject().value(u"name").toString();
    ASSERT_EQ(driveKept.size(), 1);
    EXPECT_EQ(DriveFile(QStringLiteral("a.jpg")), PatternBytes(1200, 2));
    EXPECT_EQ(DriveFile(driveKept[0]), PatternBytes(5000, 1));

    const QString netdiskFolder = QStringLiteral("/apps/澄枫映册助手/图文备份/");
    QString netdiskKept;
    QString newId;
    for (const QJsonValue& f : fake_.BaiduFiles()) {
        const QString path = f.toObject().value(u"path").toString();
        if (kept.match(path.mid(netdiskFolder.size())).hasMatch() && path.startsWith(netdiskFolder)) netdiskKept = path;
        if (path == netdiskFolder + QStringLiteral("a.jpg"))
            newId = QString::number(f.toObject().value(u"fs_id").toInteger());
    }
    ASSERT_FALSE(netdiskKept.isEmpty());
    EXPECT_EQ(fake_.BaiduFile(netdiskFolder + QStringLiteral("a.jpg")), PatternBytes(1200, 2));
    EXPECT_EQ(fake_.BaiduFile(netdiskKept), PatternBytes(5000, 1));
    EXPECT_EQ(ReadPicRow(db, 1).snd_b_n_fs_id, newId);
}

}  // namespace
