// Picture names at their edges from end to end: the real worker over PostgreSQL, the real
// stores against their peers (the FTP server on a Linux file system, the HTTPS fake of the
// netdisk and the drive), the files on disk. A name that nearly fills the file system's 255
// bytes and a name with dots inside go to every store and come back from each; a restore
// never replaces a differing local file of the same name.
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

const QString kFtpFolder = QStringLiteral("图文备份");
const QString kNetdiskFolder = QStringLiteral("/apps/澄枫映册助手/图文/");

// 82 Chinese characters and ".jpg": 250 bytes of UTF-8, its variants 252.
QString LongName() { return QString(82, QChar(0x5408)) + QStringLiteral(".jpg"); }

struct PictureFile {
    QString name;
    QByteArray bytes;
};

class NamesE2eTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        setup_.ftpPartPauseMs = 0;
        fake_.ApplyTo(setup_);
        ding_.ApplyTo(setup_);
        QDir().mkpath(server_.PathOf(kFtpFolder));
    }

    void TearDown() override {
        ServiceTest::TearDown();  // the service goes first: it still calls its drivers
        dingtalk_.reset();
        ftp_.reset();
        baidu_.reset();
    }

    // Every store enabled, as the storage dialog leaves them.
    ServiceSettings AllStores(bool backup) const {
        ServiceSettings s;
        s.M_flag0 = backup ? 1 : 0;
        s.M_flag1 = backup ? 0 : 1;
        s.Bak_path = BakFolder();
        s.Restore_path = RestoreFolder();
        ApplyFtpLogin(s, server_, kFtpFolder);
        ApplyBaiduLogin(s, fake_, QStringLiteral("code-names"));
        s.baidu.B_N_folder = QStringLiteral("图文");
        ApplyDingtalkLogin(s.dingtalk, QStringLiteral("pictures"));
        return s;
    }

    void StartService(const ServiceSettings& settings) {
        WriteSettings(settings);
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

    // Runs the service until `rows` rows have an entry of success or failure.
    void RunRows(const ServiceSettings& settings, int rows) {
        StartService(settings);
        ASSERT_TRUE(WaitUntil(
            [&] {
                return sink_.EntriesOfKind(EntryKind::Success).size() +
                           sink_.EntriesOfKind(EntryKind::Failure).size() >=
                       rows;
            },
            60000));
        SwitchOff();
    }

    QStringList RestoredFiles() const {
        QStringList names = QDir(RestoreFolder()).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }

    FtpServerFixture server_;
    HttpsFakeFixture fake_;
    DingtalkFake ding_{fake_};
    std::unique_ptr<StoreDriver> dingtalk_;
    std::unique_ptr<FtpLanes> ftp_;
    std::unique_ptr<StoreDriver> baidu_;
};

TEST_F(NamesE2eTest, LongAndDottedNamesGoToEveryStoreAndComeBackFromEach) {
    const QString db = AddAccountSet(3, QStringLiteral("账套A"),
                                     {{.picfileid = 1, .filename = LongName()},
                                      {.picfileid = 2, .filename = QStringLiteral("合同..jpg")},
                                      {.picfileid = 3, .filename = QStringLiteral("发票...png")}});
    const QList<PictureFile> files{{LongName(), PatternBytes(1'048'577, 1)},
                                   {QStringLiteral("l_") + LongName(), PatternBytes(30'000, 2)},
                                   {QStringLiteral("合同..jpg"), PatternBytes(5'000, 3)},
                                   {QStringLiteral("发票...png"), PatternBytes(6'000, 4)}};
    for (const PictureFile& f : files) BakFile(f.name, f.bytes);

    RunRows(AllStores(true), 3);
    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList());
    QStringList sorted;
    for (const PictureFile& f : files) {
        sorted << f.name;
        EXPECT_EQ(ReadFileBytes(server_.PathOf(kFtpFolder + u'/' + f.name)), f.bytes) << f.name.toStdString();
        EXPECT_EQ(fake_.BaiduFile(kNetdiskFolder + f.name), f.bytes) << f.name.toStdString();
        EXPECT_EQ(ding_.FileIn(Service().Settings().dingtalk.D_folderid, f.name), f.bytes) << f.name.toStdString();
    }
    sorted.sort();
    QStringList onServer = QDir(server_.PathOf(kFtpFolder)).entryList(QDir::Files | QDir::Hidden);
    onServer.sort();
    EXPECT_EQ(onServer, sorted);  // nothing temporary left
    for (const int id : {1, 2, 3}) EXPECT_EQ(ReadPicRow(db, id).snd_state, 1) << id;

    // Back from each store alone, into an empty restore folder.
    const ServiceSettings learned = Service().Settings();
    for (const StoreKind kind : {StoreKind::Baidu, StoreKind::Ftp, StoreKind::Dingtalk}) {
        SCOPED_TRACE(static_cast<int>(kind));
        ServiceSettings restore = learned;
        restore.M_flag0 = 0;
        restore.M_flag1 = 1;
        restore.baidu.B_N_flag = kind == StoreKind::Baidu ? 1 : 0;
        restore.ftp.F_flag = kind == StoreKind::Ftp ? 1 : 0;
        restore.dingtalk.D_flag = kind == StoreKind::Dingtalk ? 1 : 0;
        QDir(RestoreFolder()).removeRecursively();
        QDir().mkpath(RestoreFolder());
        Exec(db, QStringLiteral("update aa_picfile set rcv_state = 0, rcv_times = 0, rcv_date = null"));

        RunRows(restore, 3);
        EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList());
        for (const PictureFile& f : files)
            EXPECT_EQ(ReadFileBytes(RestoreFolder() + f.name), f.bytes) << f.name.toStdString();
        EXPECT_EQ(RestoredFiles(), sorted);  // no download name left behind
        for (const int id : {1, 2, 3}) EXPECT_EQ(ReadPicRow(db, id).rcv_state, 1) << id;
    }
}

// Files that differ from what the stores hold already lie in the restore folder: the first
// row's picture, and the second's together with an earlier restored copy beside it. Neither
// is replaced; the restored copy goes beside each under the first free name, and the list
// says so. The third row's local file is the same as the stored one and is left alone. The
// netdisk restores first; the FTP server and the drive then find the same bytes in place.
TEST_F(NamesE2eTest, RestoreNeverReplacesADifferingLocalFile) {
    const QByteArray a = PatternBytes(4'000, 1);
    const QByteArray b = PatternBytes(5'000, 2);
    const QByteArray c = PatternBytes(6'000, 3);
    const QString space = ding_.AddSpace(QStringLiteral("图文备份"));
    const QString folder = ding_.AddFolder(space, QStringLiteral("pictures")).first;
    QList<PicRow> rows;
    int id = 0;
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("a.jpg"), a}, std::pair{QStringLiteral("b.jpg"), b},
                                      std::pair{QStringLiteral("c.jpg"), c}}) {
        ASSERT_TRUE(WriteFileBytes(server_.PathOf(kFtpFolder + u'/' + name), bytes));
        ding_.Seed(space, folder, name, bytes);
        const qint64 fsId = fake_.SeedBaiduFile(kNetdiskFolder + name, bytes);
        rows.append({.picfileid = ++id, .filename = name, .snd_state = 1, .snd_b_n_fs_id = QString::number(fsId)});
    }
    const QString db = AddAccountSet(3, QStringLiteral("A"), rows);
    QDir().mkpath(RestoreFolder());
    const QByteArray localA = QByteArrayLiteral("edited since");
    const QByteArray localB = QByteArrayLiteral("another picture");
    const QByteArray earlierB = QByteArrayLiteral("an earlier restore");
    ASSERT_TRUE(WriteFileBytes(RestoreFolder() + QStringLiteral("a.jpg"), localA));
    ASSERT_TRUE(WriteFileBytes(RestoreFolder() + QStringLiteral("b.jpg"), localB));
    ASSERT_TRUE(WriteFileBytes(RestoreFolder() + QStringLiteral("b (找回).jpg"), earlierB));
    ASSERT_TRUE(WriteFileBytes(RestoreFolder() + QStringLiteral("c.jpg"), c));

    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        Exec(db, QStringLiteral("update aa_picfile set rcv_state = 0, rcv_times = 0, rcv_date = null"));
        RunRows(AllStores(false), 3);
        EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList());
        EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a.jpg")), localA);
        EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a (找回).jpg")), a);
        EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("b.jpg")), localB);
        EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("b (找回).jpg")), earlierB);
        EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("b (找回2).jpg")), b);
        EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("c.jpg")), c);
        // Restored again, the copies beside are found: nothing new is made.
        EXPECT_EQ(RestoredFiles(),
                  (QStringList{QStringLiteral("a (找回).jpg"), QStringLiteral("a.jpg"), QStringLiteral("b (找回).jpg"),
                               QStringLiteral("b (找回2).jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}));
        for (int row = 1; row <= 3; ++row) EXPECT_EQ(ReadPicRow(db, row).rcv_state, 1) << row;
        // The first pass says where the copies went; the second finds them in place.
        QStringList notes;
        for (const QString& text : TextsOfKind(EntryKind::Success))
            if (text.contains(QStringLiteral("找回"))) notes << text.mid(text.indexOf(u'（'));
        if (pass == 1)
            EXPECT_EQ(notes,
                      (QStringList{QStringLiteral("（本地已有不同的同名文件，找回的图文存为“a (找回).jpg”）"),
                                   QStringLiteral("（本地已有不同的同名文件，找回的图文存为“b (找回2).jpg”）")}));
        else
            EXPECT_EQ(notes, QStringList());
    }
}

// A name longer than the local folder takes (an account set moved from Windows, whose limit
// is 255 characters) is refused with the limit named, before anything is downloaded.
TEST_F(NamesE2eTest, RestoreOfANameTooLongForTheLocalFolderIsRefusedNamingTheLimit) {
    const QString name = QString(86, QChar(0x5408)) + QStringLiteral(".jpg");  // 262 bytes
    const qint64 fsId = fake_.SeedBaiduFile(kNetdiskFolder + name, PatternBytes(100, 1));
    const QString db =
        AddAccountSet(3, QStringLiteral("A"),
                      {{.picfileid = 1, .filename = name, .snd_state = 1, .snd_b_n_fs_id = QString::number(fsId)}});
    QDir().mkpath(RestoreFolder());
    ServiceSettings s = AllStores(false);
    s.ftp.F_flag = 0;
    s.dingtalk.D_flag = 0;

    RunRows(s, 1);
    const QStringList failures = TextsOfKind(EntryKind::Failure);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().contains(QStringLiteral("有262字节，超过本地文件名255字节的上限")))
        << failures.first().toStdString();
    EXPECT_EQ(ReadPicRow(db, 1).rcv_state, 0);
    EXPECT_EQ(RestoredFiles(), QStringList());
    EXPECT_TRUE(fake_.Requests(QStringLiteral("dlink")).isEmpty());
    EXPECT_TRUE(fake_.Requests(QStringLiteral("cdn")).isEmpty());
}

}  // namespace
