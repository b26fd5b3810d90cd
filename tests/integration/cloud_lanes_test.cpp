// The files of a backup row on several connections at once to the netdisk and to the drive,
// through the real worker over PostgreSQL and the real stores against the HTTPS fake with real
// TLS: as many requests in flight as [Transfer] ParallelFiles asks for, one token renewal for
// all of them, a server answering 429 or 503 taking the row on fewer connections without a
// counted attempt, and a stop that ends every file in flight and counts nothing.
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "base/BandwidthBudget.h"
#include "base/DateText.h"
#include "config/SettingsFile.h"
#include "service/WorkerState.h"
#include "stores/baidu/BaiduLanes.h"
#include "stores/dingtalk/DingtalkLanes.h"
#include "support/ByteFiles.h"
#include "support/DingtalkFake.h"
#include "support/HttpsFakeFixture.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"

namespace {

const QString kBaiduFolder = QStringLiteral("/apps/澄枫映册助手/图文/");

struct CloudStore {
    const char* name;
    StoreKind kind;
    const char* fileRoute;   // the first request of each file's upload
    const char* partRoute;   // a part's upload
    const char* tokenRoute;  // where a new token is had
    int busyStatus;          // the answer of a server with more than it can take
};

void PrintTo(const CloudStore& store, std::ostream* out) { *out << store.name; }

class CloudLanesTest : public ServiceTest, public ::testing::WithParamInterface<CloudStore> {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        fake_.ApplyTo(setup_);
        ding_.ApplyTo(setup_);
    }

    void TearDown() override {
        ServiceTest::TearDown();  // the service goes first: it still calls its drivers
        lanes_.reset();
    }

    bool Baidu() const { return GetParam().kind == StoreKind::Baidu; }

    // Rows of a picture and its three variants of two parts' worth of bytes each on the FTP
    // lanes' scale (one netdisk part, one drive part).
    QString AddRows(int rows, const QString& prefix = QStringLiteral("p")) {
        QList<PicRow> list;
        for (int id = 1; id <= rows; ++id) {
            const QString name = prefix + QStringLiteral("%1.jpg").arg(id);
            list.append({.picfileid = id, .filename = name});
            for (const QString& file : Files(name)) BakFile(file, Bytes(file));
        }
        return AddAccountSet(3, QStringLiteral("A"), list);
    }
    static QStringList Files(const QString& name) {
        return {name, QStringLiteral("l_") + name, QStringLiteral("s_") + name, QStringLiteral("m_") + name};
    }
    static QByteArray Bytes(const QString& file) { return PatternBytes(2 * 1'048'576 + 7, qHash(file)); }

    // The login as the user leaves it after an earlier row: a token that works.
    ServiceSettings Settings() const {
        ServiceSettings s;
        s.M_flag0 = 1;
        s.Bak_path = BakFolder();
        if (Baidu()) {
            ApplyBaiduLogin(s, fake_, QStringLiteral("code-lanes"));
            s.baidu.B_N_folder = QStringLiteral("图文");
        } else {
            ApplyDingtalkLogin(s.dingtalk, QStringLiteral("pictures"));
            ApplyDingtalkToken(s.dingtalk, ding_);
        }
        return s;
    }

    void StartService(BandwidthBudget* budget = nullptr) {
        const ServiceSettings s = Settings();
        WriteSettings(s);
        if (Baidu())
            WriteServiceKeys(ProgramFolder(), s,
                             {u"B_N_access_token", u"B_N_refresh_token", u"B_N_expires_in", u"B_N_date_token"});
        else
            WriteServiceKeys(ProgramFolder(), s, {u"D_access_token", u"D_expires_in", u"D_date_token"});
        CreateService({false, false, false});
        if (budget) Service().SetBandwidthBudget(budget);
        lanes_ = Baidu() ? MakeBaiduLanes(setup_) : MakeDingtalkLanes(setup_);
        Service().SetStoreDriver(GetParam().kind, lanes_.get());
        sink_.Clear();
        SwitchOn();
    }

    void StopService() {
        SwitchOff();
        DestroyService();  // before the lanes and the budget it uses
        lanes_.reset();
    }

    // Each file of a row waits at its first request until `count` are there: so many in flight
    // at once, or none went on before the fake's time-out.
    void GatherFirstRequests(int count, bool expireTokens = false) const {
        fake_.Fail({{QStringLiteral("route"), QString::fromUtf8(GetParam().fileRoute)},
                    {QStringLiteral("kind"), QStringLiteral("pass")},
                    {QStringLiteral("gather"), count},
                    {QStringLiteral("times"), count},
                    {QStringLiteral("expire_tokens"), expireTokens}});
    }

    // name -> md5 of every file on the store.
    QMap<QString, QString> RemoteFiles() const {
        QMap<QString, QString> files;
        if (Baidu()) {
            for (const QJsonValue& file : fake_.BaiduFiles()) {
                const QString path = file[u"path"].toString();
                files.insert(path.mid(path.lastIndexOf(u'/') + 1), file[u"md5"].toString());
            }
        } else {
            for (const QJsonValue& file : ding_.Files())
                files.insert(file[u"name"].toString(), file[u"md5"].toString());
        }
        return files;
    }

    void ExpectEveryFileWhole(int rows, const QString& prefix = QStringLiteral("p")) const {
        QMap<QString, QString> expected;
        for (int id = 1; id <= rows; ++id)
            for (const QString& file : Files(prefix + QStringLiteral("%1.jpg").arg(id)))
                expected.insert(
                    file, QString::fromLatin1(QCryptographicHash::hash(Bytes(file), QCryptographicHash::Md5).toHex()));
        QMap<QString, QString> remote = RemoteFiles();
        for (auto it = remote.begin(); it != remote.end();) {
            if (it.key().contains(prefix))
                it++;
            else
                it = remote.erase(it);
        }
        EXPECT_EQ(remote, expected);
    }

    // The requests that asked for a new token.
    int Renewals() const {
        int renewals = 0;
        for (const QJsonValue& request : fake_.Requests(QString::fromUtf8(GetParam().tokenRoute))) {
            const QJsonObject query = request[u"query"].toObject();
            if (!Baidu() || query.value(u"grant_type").toString() == u"refresh_token") ++renewals;
        }
        return renewals;
    }

    HttpsFakeFixture fake_;
    DingtalkFake ding_{fake_};
    std::unique_ptr<StoreDriver> lanes_;
};

TEST_P(CloudLanesTest, ARowGoesOutOnAsManyConnectionsAsParallelFilesAsks) {
    for (const int parallel : {1, 2, 4}) {
        SCOPED_TRACE(parallel);
        ClearAccountSets();
        fake_.Reset();
        setup_.parallelFiles = parallel;
        const QString prefix = QStringLiteral("n%1_").arg(parallel);
        const QString db = AddRows(1, prefix);
        GatherFirstRequests(parallel);
        StartService();
        ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 60000))
            << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
        const QStringList successes = TextsOfKind(EntryKind::Success);
        StopService();

        EXPECT_EQ(fake_.MostRequestsAtOnce(), parallel);
        EXPECT_EQ(ReadPicRow(db, 1).snd_times, 1);
        EXPECT_EQ(successes.size(), 1);
        ExpectEveryFileWhole(1, prefix);
    }
}

// Only the netdisk keeps the ids of a row's files in the row.
class NetdiskLanesTest : public CloudLanesTest {};

// The netdisk's file ids of the row follow its file list, whichever lane each went on.
TEST_P(NetdiskLanesTest, TheRowKeepsTheRemoteIdsInTheOrderOfItsFiles) {
    setup_.parallelFiles = 4;
    const QString db = AddRows(1);
    StartService();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 60000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    StopService();

    QMap<QString, QString> idByName;
    for (const QJsonValue& file : fake_.BaiduFiles())
        idByName.insert(file[u"path"].toString().mid(kBaiduFolder.size()), QString::number(file[u"fs_id"].toInteger()));
    QStringList expected;
    for (const QString& file : Files(QStringLiteral("p1.jpg"))) expected.append(idByName.value(file));
    EXPECT_EQ(ReadPicRow(db, 1).snd_b_n_fs_id, expected.join(u','));
}

// Every lane's bytes are drawn from the one budget of the process.
TEST_P(CloudLanesTest, EveryLaneDrawsFromTheOneBudget) {
    setup_.parallelFiles = 4;
    const QString db = AddRows(1);
    BandwidthBudget budget;
    GatherFirstRequests(4);
    StartService(&budget);
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 60000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    StopService();

    EXPECT_EQ(fake_.MostRequestsAtOnce(), 4);
    qint64 sent = 0;
    for (const QString& file : Files(QStringLiteral("p1.jpg"))) sent += Bytes(file).size();
    EXPECT_GE(budget.Granted(BandwidthBudget::Direction::Up), sent);
}

// The token runs out while four files are in flight: all four are refused, one lane has a new
// token (the netdisk's refresh token works once: a second renewal would be refused), the
// others take it, and the row is done with one attempt.
TEST_P(CloudLanesTest, ATokenRefusedToEveryLaneIsRenewedOnceAndTakenByTheOthers) {
    setup_.parallelFiles = 4;
    const QString db = AddRows(1);
    GatherFirstRequests(4, true);
    StartService();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 60000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    const QStringList failures = TextsOfKind(EntryKind::Failure);
    StopService();

    EXPECT_EQ(failures, QStringList());
    EXPECT_EQ(Renewals(), 1);
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 1);
    ExpectEveryFileWhole(1);
}

// One part of the first row is answered as too much for the server: that file goes again on a
// lane that was not, the row is done with one attempt and no failure, and the next rows go on
// no more connections than were answered well.
TEST_P(CloudLanesTest, ABusyServerGetsFewerConnectionsAndTheRowCountsNoAttempt) {
    setup_.parallelFiles = 4;
    const QString db = AddRows(3);
    fake_.Fail({{QStringLiteral("route"), QString::fromUtf8(GetParam().partRoute)},
                {QStringLiteral("kind"), QStringLiteral("status")},
                {QStringLiteral("status"), GetParam().busyStatus},
                {QStringLiteral("times"), 1}});
    StartService();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 3).snd_state == 1; }, 90000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    const QStringList failures = TextsOfKind(EntryKind::Failure);
    StopService();

    EXPECT_EQ(failures, QStringList());
    for (int id = 1; id <= 3; ++id) EXPECT_EQ(ReadPicRow(db, id).snd_times, 1) << id;
    const QJsonArray requests = fake_.Requests();
    qsizetype laterRows = 0;
    while (laterRows < requests.size() &&
           !QJsonDocument(requests[laterRows].toObject()).toJson().contains(QByteArrayLiteral("p2.jpg")))
        ++laterRows;
    ASSERT_LT(laterRows, requests.size());
    int most = 0;
    for (qsizetype i = laterRows; i < requests.size(); ++i) most = qMax(most, requests[i][u"in_flight"].toInt());
    EXPECT_LE(most, 3);
    ExpectEveryFileWhole(3);
}

// On one connection there are no fewer to go to: the row waits for the next tick as after a
// lost line, and the attempt that met the busy server is not counted.
TEST_P(CloudLanesTest, OnOneConnectionABusyAnswerWaitsForTheNextTickUncounted) {
    setup_.parallelFiles = 1;
    const QString db = AddRows(1);
    fake_.Fail({{QStringLiteral("route"), QString::fromUtf8(GetParam().partRoute)},
                {QStringLiteral("kind"), QStringLiteral("status")},
                {QStringLiteral("status"), GetParam().busyStatus},
                {QStringLiteral("times"), 1}});
    StartService();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 90000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    const QStringList failures = TextsOfKind(EntryKind::Failure);
    StopService();

    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().startsWith(QStringLiteral("网络异常(60秒后自动重试)")))
        << failures.first().toStdString();
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 1);
    ExpectEveryFileWhole(1);
}

// A stop while every file of the row hangs in its first part: every lane ends, the row is
// neither done nor counted, and nothing stands on the store under a final name.
TEST_P(CloudLanesTest, AStopEndsEveryLaneAndCountsNothing) {
    setup_.parallelFiles = 4;
    const QString db = AddRows(1);
    fake_.Fail({{QStringLiteral("route"), QString::fromUtf8(GetParam().partRoute)},
                {QStringLiteral("kind"), QStringLiteral("hang")},
                {QStringLiteral("ms"), 120000},
                {QStringLiteral("times"), -1}});
    StartService();
    ASSERT_TRUE(WaitUntil([&] { return fake_.Requests(QString::fromUtf8(GetParam().partRoute)).size() == 4; }, 60000));
    SwitchOff();

    // A request waiting for its answer hears the stop at curl's next progress call, within a
    // second of real time; the stop's wait on the fake clock may be over before.
    ASSERT_TRUE(WaitUntil([&] { return Service().Worker().Get() == WorkerState::Ended; }, 10000));
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 0);
    EXPECT_EQ(row.snd_times, 0);
    EXPECT_TRUE(TextsOfKind(EntryKind::Success).isEmpty());
    EXPECT_EQ(RemoteFiles(), (QMap<QString, QString>()));
}

const CloudStore kNetdisk{"Netdisk", StoreKind::Baidu, "precreate", "superfile2", "oauth_token", 429};
const CloudStore kDrive{"Drive", StoreKind::Dingtalk, "dingtalk_init", "oss_part", "dingtalk_token", 503};
const auto kName = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(Stores, CloudLanesTest, ::testing::Values(kNetdisk, kDrive), kName);
INSTANTIATE_TEST_SUITE_P(Stores, NetdiskLanesTest, ::testing::Values(kNetdisk), kName);

}  // namespace
