// A backup to the DingTalk drive and FTP together, and a restore from the DingTalk drive,
// from end to end: the real worker over account sets in PostgreSQL, the real DingTalk store
// against the HTTPS fake, the real FTP store against the FTP server, the files on disk.
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "transfer/StatusTexts.h"
#include "stores/dingtalk/DingtalkStore.h"
#include "stores/ftp/FtpStore.h"
#include "support/ByteFiles.h"
#include "support/DingtalkFake.h"
#include "support/FtpServerFixture.h"
#include "support/HttpsFakeFixture.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "support/StoreLogins.h"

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
        ding_.ApplyTo(setup_);
    }

    void TearDown() override {
        ServiceTest::TearDown();  // the service goes first: it still calls its drivers
        dingtalk_.reset();
        ftp_.reset();
    }

    // The DingTalk login the user types (everything else is learned), FTP when a server is
    // given.
    ServiceSettings Settings(bool backup, const FtpServerFixture* server) const {
        ServiceSettings s;
        s.M_flag0 = backup ? 1 : 0;
        s.M_flag1 = backup ? 0 : 1;
        s.Bak_path = BakFolder();
        s.Restore_path = RestoreFolder();
        s.D_flag = 1;
        s.D_clientid = DingtalkFake::AppKey();
        s.D_clientsecret = DingtalkFake::AppSecret();
        s.D_userid = DingtalkFake::UserId();
        s.D_spacename = QStringLiteral("图文备份");
        s.D_folder = QStringLiteral("pictures");
        if (server) ApplyFtpLogin(s, *server, QStringLiteral("图文备份"));
        return s;
    }

    // A new service over config.ini as the program would find it (keys learned by an
    // earlier service stay there), with the real stores in their slots.
    void StartService(const ServiceSettings& settings, bool keepLearned = false) {
        if (!keepLearned) WriteSettings(settings);
        CreateService({false, false, false});
        dingtalk_ = std::make_unique<DingtalkStore>(setup_);
        ftp_ = std::make_unique<FtpStore>();
        Service().SetStoreDriver(StoreKind::Dingtalk, dingtalk_.get());
        Service().SetStoreDriver(StoreKind::Ftp, ftp_.get());
        sink_.Clear();
        SwitchOn();
    }

    std::optional<QByteArray> DriveFile(const QString& name) {
        return ding_.FileIn(Service().settings.D_folderid, name);
    }

    HttpsFakeFixture fake_;
    DingtalkFake ding_{fake_};
    std::unique_ptr<DingtalkStore> dingtalk_;
    std::unique_ptr<FtpStore> ftp_;
};

TEST_F(DingtalkE2eTest, RowsGoToBothStoresAndComeBackFromTheDriveByteForByte) {
    const QString db = AddAccountSet(
        3, QStringLiteral("账套A"),
        {{.picfileid = 1, .filename = QStringLiteral("合同 扫描.jpg")}, {.picfileid = 2, .filename = QStringLiteral("b.png")}});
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
    ASSERT_TRUE(WaitUntil([&] { return sink_.EntriesOfKind(EntryKind::kSuccess).size() == 2; }, 60000))
        << TextsOfKind(EntryKind::kFailure).join(u'\n').toStdString();
    SwitchOff();

    const QRegularExpression bothStores(
        QStringLiteral("^\\[ftp服务器/耗时：\\d+(秒|毫秒)\\]\\[钉盘/耗时：\\d+(秒|毫秒)\\]$"));
    for (const QString& text : TextsOfKind(EntryKind::kSuccess))
        EXPECT_TRUE(bothStores.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(TextsOfKind(EntryKind::kFailure), QStringList());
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
    restore.D_access_token = Service().settings.D_access_token;
    restore.D_date_token = Service().settings.D_date_token;
    StartService(restore);
    ASSERT_TRUE(WaitUntil([&] { return sink_.EntriesOfKind(EntryKind::kSuccess).size() == 2; }, 60000))
        << TextsOfKind(EntryKind::kFailure).join(u'\n').toStdString();
    SwitchOff();

    for (const QList<PictureFile>& row : {first, second})
        for (const PictureFile& f : row)
            EXPECT_EQ(ReadFileBytes(RestoreFolder() + f.name), f.bytes) << f.name.toStdString();
    EXPECT_EQ(QDir(RestoreFolder()).entryList(QDir::Files | QDir::Hidden).size(), first.size() + second.size());
    EXPECT_EQ(TextsOfKind(EntryKind::kFailure), QStringList());
    for (const int id : {1, 2}) {
        const PicRow row = ReadPicRow(db, id);
        EXPECT_EQ(row.rcv_state, 1) << id;
        EXPECT_EQ(row.rcv_times, 1) << id;
    }
    EXPECT_TRUE(sink_.StoreCaptions().contains(QStringLiteral("[钉盘恢复中...]")));
}

// A stop while the FTP store sends a part, with the DingTalk store after it: the DingTalk
// store reports the stop without a single request, and the attempt is not counted.
TEST_F(DingtalkE2eTest, AStopDuringTheFtpStoreReachesTheDriveTooAndIsNotCounted) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    BakFile(QStringLiteral("a.jpg"), PatternBytes(8 * 1'048'576));
    setup_.ftpPartPauseMs = 400;
    FtpServerFixture server;
    StartService(Settings(true, &server));
    ASSERT_TRUE(WaitUntil([&] { return server.Commands().join(u'\n').contains(QStringLiteral("APPE")) ||
                                       server.Commands().join(u'\n').contains(QStringLiteral("STOR")); }));
    SwitchOff();

    EXPECT_EQ(Service().state.stopRequest.load(), 2);
    const QStringList failures = TextsOfKind(EntryKind::kFailure);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().contains(QStringLiteral("[ftp服务器][钉盘]"))) << failures.first().toStdString();
    EXPECT_TRUE(fake_.Requests(QStringLiteral("dingtalk_token")).isEmpty());
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 0);
    EXPECT_EQ(row.snd_times, 0);
}

}  // namespace
