// A soak under random faults: rows with all four variants in two account sets, backed up to
// FTP and Baidu Netdisk at once, while the proxy in front of the FTP server resets a share
// of the commands and the HTTPS fake cuts requests at random (both seeded). In the end
// every row is done, every remote file identical, no row over four attempts.
//
// A short run is part of the default tests; YINGCE_FAULT_SOAK_ROWS=200 makes it the full
// soak (README), YINGCE_FAULT_SOAK_SEED another random stream.
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <atomic>
#include <iostream>
#include <thread>

#include "config/SettingsFile.h"
#include "stores/baidu/BaiduLanes.h"
#include "stores/ftp/FtpLanes.h"
#include "stores/ftp/FtpStore.h"
#include "stores/ftp/FtpUploader.h"
#include "support/ByteFiles.h"
#include "support/ErrorLogText.h"
#include "support/FaultFtpPeer.h"
#include "support/HttpsFakeFixture.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"

namespace {

const QString kFtpFolder = QStringLiteral("图文备份");
const QString kNetdiskFolder = QStringLiteral("/apps/澄枫映册助手/图文/");
const QStringList kPrefixes{QString(), QStringLiteral("l_"), QStringLiteral("s_"), QStringLiteral("m_")};

int EnvInt(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

class FaultSoakTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        setup_.ftpPartPauseMs = 0;
        fake_.ApplyTo(setup_);
    }

    void TearDown() override {
        StopCutting();
        ServiceTest::TearDown();  // the service goes first: it still calls its drivers
        baidu_.reset();
        ftp_.reset();
    }

    void StartService(const FaultFtpPeer& peer) {
        ServiceSettings s;
        s.M_flag0 = 1;
        s.Bak_path = BakFolder();
        ApplyBaiduLogin(s, fake_, QStringLiteral("code-soak"));
        s.baidu.B_N_folder = QStringLiteral("图文");
        s.ftp.F_flag = 1;
        s.ftp.F_host = peer.Host();
        s.ftp.F_port = peer.Port();
        s.ftp.F_username = peer.User();
        s.ftp.F_password = peer.Password();
        s.ftp.F_folder = kFtpFolder;
        WriteSettings(s);
        WriteServiceKeys(ProgramFolder(), s,
                         {u"B_N_access_token", u"B_N_refresh_token", u"B_N_expires_in", u"B_N_date_token"});
        CreateService({false, false, false});
        baidu_ = MakeBaiduLanes(setup_);
        ftp_ = std::make_unique<FtpLanes>();
        Service().SetStoreDriver(StoreKind::Baidu, baidu_.get());
        Service().SetStoreDriver(StoreKind::Ftp, ftp_.get());
        sink_.Clear();
        SwitchOn();
    }

    // After every listed entry, the fake is told to cut one of its next requests (six times
    // in ten), so the netdisk side of about every other row attempt sees a lost line.
    void CutNetdiskRequestsAtRandom(quint32 seed) {
        cutter_ = std::thread([this, seed] {
            static const char* routes[] = {"precreate", "superfile2", "create"};
            QRandomGenerator random(seed);
            qsizetype seen = 0;
            while (!stopCutting_) {
                const qsizetype entries = sink_.Entries().size();
                for (; seen < entries; ++seen) {
                    if (random.bounded(10) >= 6) continue;
                    fake_.Fail(QJsonObject{{QStringLiteral("route"), QString::fromUtf8(routes[random.bounded(3)])},
                                           {QStringLiteral("kind"), QStringLiteral("drop")},
                                           {QStringLiteral("times"), 1}});
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    void StopCutting() {
        stopCutting_ = true;
        if (cutter_.joinable()) cutter_.join();
    }

    HttpsFakeFixture fake_;
    std::unique_ptr<StoreDriver> baidu_;
    std::unique_ptr<FtpLanes> ftp_;
    std::thread cutter_;
    std::atomic<bool> stopCutting_{false};
};

TEST_F(FaultSoakTest, EveryRowEndsDoneWithIdenticalFilesAndNoRowOverFourAttempts) {
    const int rows = EnvInt("YINGCE_FAULT_SOAK_ROWS", 16);
    const int seed = EnvInt("YINGCE_FAULT_SOAK_SEED", 12);
    QList<PicRow> setA;
    QList<PicRow> setB;
    QHash<QString, QByteArray> files;
    for (int i = 0; i < rows; ++i) {
        const QString name = QStringLiteral("p%1.jpg").arg(i);
        (i % 2 ? setB : setA).append({.picfileid = i + 1, .filename = name});
        for (int v = 0; v < kPrefixes.size(); ++v) {
            const QByteArray bytes = PatternBytes(2'000 + (i * 7919 + v * 104'729) % 60'000, i * 4 + v + 1);
            files.insert(kPrefixes[v] + name, bytes);
            BakFile(kPrefixes[v] + name, bytes);
        }
    }
    const QString dbA = AddAccountSet(3, QStringLiteral("A"), setA);
    const QString dbB = AddAccountSet(7, QStringLiteral("B"), setB);
    FaultFtpPeer peer(0.03, seed);  // a reset for about one FTP command in thirty
    CutNetdiskRequestsAtRandom(static_cast<quint32>(seed));

    StartService(peer);
    const auto done = [&] {
        return QueryValue(dbA, QStringLiteral("select count(*) from aa_picfile where snd_state=0 and snd_times<4"))
                       .toInt() +
                   QueryValue(dbB, QStringLiteral("select count(*) from aa_picfile where snd_state=0 and snd_times<4"))
                       .toInt() ==
               0;
    };
    const bool finished = WaitUntil(done, 60'000 + rows * 15'000);
    StopCutting();
    SwitchOff();
    ASSERT_TRUE(finished);

    QMap<int, int> attempts;  // counted attempts -> rows
    int notDone = 0;
    for (const auto& [db, list] : {std::pair{dbA, setA}, {dbB, setB}}) {
        for (const PicRow& r : list) {
            const PicRow row = ReadPicRow(db, r.picfileid);
            ++attempts[row.snd_times];
            if (row.snd_state != 1) ++notDone;
            EXPECT_EQ(row.snd_state, 1) << r.filename.toStdString();
            EXPECT_LE(row.snd_times, 4) << r.filename.toStdString();
            EXPECT_EQ(row.snd_b_n_fs_id.split(u',').size(), 4) << r.filename.toStdString();
        }
    }
    qint64 bytesChecked = 0;
    int mismatched = 0;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const bool ftpSame = ReadFileBytes(peer.PathOf(kFtpFolder + u'/' + it.key())) == it.value();
        const bool netdiskSame = fake_.BaiduFile(kNetdiskFolder + it.key()) == it.value();
        EXPECT_TRUE(ftpSame) << it.key().toStdString();
        EXPECT_TRUE(netdiskSame) << it.key().toStdString();
        if (!ftpSame || !netdiskSame) ++mismatched;
        bytesChecked += 2 * it.value().size();
    }
    QStringList leftTemporary;
    for (const QString& name : QDir(peer.PathOf(kFtpFolder)).entryList(QDir::Files | QDir::Hidden))
        if (IsFtpTemporaryName(name)) leftTemporary << name;
    std::cout << "soak: " << rows << " rows, " << files.size() << " files, " << bytesChecked
              << " bytes checked on both stores, " << TextsOfKind(EntryKind::Failure).size() << " failed attempts, "
              << peer.ProxyLog().count(QStringLiteral("RESET at")) << " FTP resets, " << notDone << " rows not done, "
              << mismatched << " files lost or different, " << leftTemporary.size()
              << " temporary names left on the FTP server; counted attempts per row:";
    for (auto it = attempts.cbegin(); it != attempts.cend(); ++it) std::cout << " " << it.key() << "x" << it.value();
    std::cout << std::endl;
    // The failures that counted: a lost line that counts brings a row nearer to its end.
    for (const QString& text : TextsOfKind(EntryKind::Failure))
        if (!text.startsWith(QStringLiteral("网络异常"))) std::cout << "counted: " << text.toStdString() << "\n";
    // What the FTP store recorded other than lost lines, for a counted failure to be traced.
    QMap<QString, int> ftpRecords;
    static const QRegularExpression record(QStringLiteral("\\[(F_100(?:07|08|09|10))\\] \\[[^]]*\\] ([^\r\n]*)"));
    for (auto it = record.globalMatch(ReadErrorLogText(ProgramFolder())); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (!match.captured(2).startsWith(QStringLiteral("Socket Error")))
            ++ftpRecords[match.captured(1) + u' ' + match.captured(2).left(100)];
    }
    for (auto it = ftpRecords.cbegin(); it != ftpRecords.cend(); ++it)
        std::cout << "ftp record: " << it.value() << " x " << it.key().toStdString() << "\n";
}

}  // namespace
