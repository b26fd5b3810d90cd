// A backup to Baidu Netdisk and FTP together, and a restore from Baidu Netdisk, from end to
// end: the real worker over account sets in PostgreSQL, the real Baidu store against the
// HTTPS fake, the real FTP store against the FTP server, the picture files on disk.
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "config/SettingsFile.h"
#include "stores/baidu/BaiduLanes.h"
#include "stores/ftp/FtpLanes.h"
#include "stores/ftp/FtpStore.h"
#include "support/ByteFiles.h"
#include "support/FtpServerFixture.h"
#include "support/HttpsFakeFixture.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"

namespace {

const QString kRemoteFolder = QStringLiteral("/apps/澄枫映册助手/图文 备份/");

struct PictureFile {
    QString name;
    QByteArray bytes;
};

class BaiduE2eTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        setup_.ftpPartPauseMs = 0;
        fake_.ApplyTo(setup_);
    }

    void TearDown() override {
        ServiceTest::TearDown();  // the service goes first: it still calls its drivers
        baidu_.reset();
        ftp_.reset();
    }

    // Baidu with a redeemed code and a token of today, FTP when a server is given.
    ServiceSettings Settings(bool backup, const FtpServerFixture* server) const {
        ServiceSettings s;
        s.M_flag0 = backup ? 1 : 0;
        s.M_flag1 = backup ? 0 : 1;
        s.Bak_path = BakFolder();
        s.Restore_path = RestoreFolder();
        ApplyBaiduLogin(s, fake_, QStringLiteral("code-e2e"));
        s.baidu.B_N_folder = QStringLiteral("图文 备份");
        if (server) ApplyFtpLogin(s, *server, QStringLiteral("图文备份"));
        return s;
    }

    // A new service over the settings (config.ini as the program would find it), with the
    // real stores in their slots.
    void StartService(const ServiceSettings& settings) {
        WriteSettings(settings);
        WriteServiceKeys(ProgramFolder(), settings,
                         {u"B_N_access_token", u"B_N_refresh_token", u"B_N_expires_in", u"B_N_date_token"});
        CreateService({false, false, false});
        baidu_ = MakeBaiduLanes(setup_);
        ftp_ = std::make_unique<FtpLanes>();
        Service().SetStoreDriver(StoreKind::Baidu, baidu_.get());
        Service().SetStoreDriver(StoreKind::Ftp, ftp_.get());
        sink_.Clear();
        SwitchOn();
    }

    // The fs_ids the netdisk gave the files, in the order of the names.
    QStringList FsIdsOf(const QStringList& names) const {
        QStringList ids;
        const QJsonArray files = fake_.BaiduFiles();
        for (const QString& name : names) {
            for (const QJsonValue& file : files) {
                const QJsonObject f = file.toObject();
                if (f.value(u"path").toString() == kRemoteFolder + name)
                    ids << QString::number(f.value(u"fs_id").toInteger());
            }
        }
        return ids;
    }

    HttpsFakeFixture fake_;
    std::unique_ptr<StoreDriver> baidu_;
    std::unique_ptr<FtpLanes> ftp_;
};

TEST_F(BaiduE2eTest, RowsGoToBothStoresAndComeBackFromTheNetdiskByteForByte) {
    const QString db = AddAccountSet(3, QStringLiteral("账套A"),
                                     {{.picfileid = 1, .filename = QStringLiteral("合同 扫描.jpg")},
                                      {.picfileid = 2, .filename = QStringLiteral("b.png")}});
    // Two parts for the main file; one variant of the first row and three of the second
    // never existed.
    const QList<PictureFile> first{{QStringLiteral("合同 扫描.jpg"), PatternBytes(4'194'305, 1)},
                                   {QStringLiteral("l_合同 扫描.jpg"), PatternBytes(300'000, 2)},
                                   {QStringLiteral("m_合同 扫描.jpg"), PatternBytes(7, 3)}};
    const QList<PictureFile> second{{QStringLiteral("b.png"), PatternBytes(1'048'576, 4)}};
    for (const QList<PictureFile>& row : {first, second})
        for (const PictureFile& f : row) BakFile(f.name, f.bytes);
    FtpServerFixture server;

    StartService(Settings(true, &server));
    ASSERT_TRUE(WaitUntil([&] { return sink_.EntriesOfKind(EntryKind::Success).size() == 2; }, 60000));
    SwitchOff();

    const QRegularExpression bothStores(
        QStringLiteral("^\\[百度网盘/耗时：\\d+(秒|毫秒)\\]\\[ftp服务器/耗时：\\d+(秒|毫秒)\\]$"));
    for (const QString& text : TextsOfKind(EntryKind::Success))
        EXPECT_TRUE(bothStores.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList());
    const QStringList firstNames{first[0].name, first[1].name, first[2].name};
    EXPECT_EQ(ReadPicRow(db, 1).snd_b_n_fs_id, FsIdsOf(firstNames).join(u','));
    EXPECT_EQ(ReadPicRow(db, 2).snd_b_n_fs_id, FsIdsOf({second[0].name}).join(u','));
    EXPECT_EQ(FsIdsOf(firstNames).size(), 3);
    for (const QList<PictureFile>& row : {first, second}) {
        for (const PictureFile& f : row) {
            EXPECT_EQ(fake_.BaiduFile(kRemoteFolder + f.name), f.bytes) << f.name.toStdString();
            EXPECT_EQ(ReadFileBytes(server.PathOf(QStringLiteral("图文备份/") + f.name)), f.bytes);
        }
    }
    for (const int id : {1, 2}) {
        const PicRow row = ReadPicRow(db, id);
        EXPECT_EQ(row.snd_state, 1) << id;
        EXPECT_EQ(row.snd_times, 1) << id;
    }

    // Back from the netdisk alone: the FTP server is gone.
    server.Stop();
    StartService(Settings(false, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return sink_.EntriesOfKind(EntryKind::Success).size() == 2; }, 60000));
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
    EXPECT_TRUE(sink_.StoreCaptions().contains(QStringLiteral("[百度网盘恢复中...]")));
}

// A row the netdisk never had: every entry missing, the row fails for good at once.
TEST_F(BaiduE2eTest, ARowTheNetdiskNeverHadIsMissing) {
    setup_.missingAfterMinutes = 0;  // the row missing here is given up at first sight
    const QString db = AddAccountSet(3, QStringLiteral("A"),
                                     {{.picfileid = 1, .filename = QStringLiteral("gone.jpg"), .snd_state = 1}});
    StartService(Settings(false, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).rcv_state == 2; }, 60000));
    SwitchOff();
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList{QStringLiteral("[百度网盘/图文不存在]")});
    EXPECT_EQ(ReadPicRow(db, 1).rcv_times, 4);
    EXPECT_TRUE(QDir(RestoreFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The switch goes off while the netdisk holds back its answer: the request is cut at once,
// the worker ends within the stop's wait, and the attempt is not counted.
TEST_F(BaiduE2eTest, AStopCutsAWaitingRequestAndTheAttemptIsNotCounted) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    BakFile(QStringLiteral("a.jpg"), PatternBytes(1000));
    fake_.Fail(QJsonObject{{QStringLiteral("route"), QStringLiteral("precreate")},
                           {QStringLiteral("kind"), QStringLiteral("hang")},
                           {QStringLiteral("ms"), 120000},
                           {QStringLiteral("times"), -1}});
    StartService(Settings(true, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return sink_.StoreCaptions().contains(QStringLiteral("[百度网盘备份中...]")); }));
    SwitchOff();

    EXPECT_EQ(Service().Worker().Get(), WorkerState::Ended);  // the worker ended; the wait did not run out
    const QStringList failures = TextsOfKind(EntryKind::Failure);
    ASSERT_EQ(failures.size(), 1);
    // Met inside the request or just before it, depending on when the switch goes off.
    const QString stopped = QStringLiteral("其它异常(60秒后自动重试)[百度网盘](序号1：终止传输！");
    EXPECT_TRUE(failures.first() == stopped + u')' ||
                failures.first() == stopped + QStringLiteral("详细信息：自定义异常处理)"))
        << failures.first().toStdString();
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 0);
    EXPECT_EQ(row.snd_times, 0);
    EXPECT_FALSE(fake_.BaiduFile(kRemoteFolder + QStringLiteral("a.jpg")).has_value());
}

// The FTP store runs beside the netdisk: while the netdisk hangs, the FTP server gets the
// file, and the panel's caption names both stores at first and then the netdisk alone. A stop
// then ends the netdisk's run; the row's fate is decided once, from both results: a failure
// of the netdisk alone, not counted.
TEST_F(BaiduE2eTest, TheFtpStoreGoesOnBesideAHangingNetdiskAndAStopThenCountsNothing) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    BakFile(QStringLiteral("a.jpg"), PatternBytes(1000));
    fake_.Fail(QJsonObject{{QStringLiteral("route"), QStringLiteral("precreate")},
                           {QStringLiteral("kind"), QStringLiteral("hang")},
                           {QStringLiteral("ms"), 120000},
                           {QStringLiteral("times"), -1}});
    FtpServerFixture server;
    StartService(Settings(true, &server));
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(server.PathOf(QStringLiteral("图文备份/a.jpg"))); }));
    ASSERT_TRUE(WaitUntil([&] { return sink_.StoreCaptions().contains(QStringLiteral("[百度网盘备份中...]a.jpg")); }));
    SwitchOff();

    EXPECT_EQ(Service().Worker().Get(), WorkerState::Ended);
    EXPECT_TRUE(sink_.StoreCaptions().contains(QStringLiteral("[百度网盘备份中...] [ftp服务器备份中...]")));
    const QStringList failures = TextsOfKind(EntryKind::Failure);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().startsWith(QStringLiteral("其它异常(60秒后自动重试)[百度网盘](序号1：终止传输！")))
        << failures.first().toStdString();
    EXPECT_TRUE(TextsOfKind(EntryKind::Success).isEmpty());
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 0);
    EXPECT_EQ(row.snd_times, 0);
    EXPECT_EQ(ReadFileBytes(server.PathOf(QStringLiteral("图文备份/a.jpg"))), PatternBytes(1000));
}

}  // namespace
