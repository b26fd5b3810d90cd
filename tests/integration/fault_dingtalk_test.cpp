// Faults of the DingTalk drive from end to end: the real worker over PostgreSQL and the real
// DingTalk store against the HTTPS fake, which cuts a part in the middle of its body, stops
// taking the access token in the middle of the service's work or throttles the listing of
// the drive's spaces. A lost line, a refused token and a throttled call never spend an
// attempt of the row; the row ends done with the file identical.
#include "config/SettingsFile.h"
#include "logs/LogWriter.h"
#include "stores/dingtalk/DingtalkLanes.h"
#include "support/ByteFiles.h"
#include "support/CountingStore.h"
#include "support/DingtalkFake.h"
#include "support/ErrorLogText.h"
#include "support/HttpTestSupport.h"
#include "support/HttpsFakeFixture.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"

namespace {

const QString kNetworkFailure = QStringLiteral("网络异常(60秒后自动重试)[钉盘]");
const QString kOtherFailure = QStringLiteral("其它异常(60秒后自动重试)[钉盘]()");

class FaultDingtalkTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        ding_.ApplyTo(setup_);
    }

    void TearDown() override {
        ServiceTest::TearDown();  // the service goes first: it still calls its drivers
        counting_.reset();
        dingtalk_.reset();
    }

    // The DingTalk login the user types; everything else is learned.
    void StartService(bool backup = true) {
        ServiceSettings s;
        s.M_flag0 = backup ? 1 : 0;
        s.M_flag1 = backup ? 0 : 1;
        s.Bak_path = BakFolder();
        s.Restore_path = RestoreFolder();
        ApplyDingtalkLogin(s.dingtalk, QStringLiteral("pictures"));
        WriteSettings(s);
        CreateService({false, false, false});
        dingtalk_ = MakeDingtalkLanes(setup_);
        counting_ = std::make_unique<CountingStore>(*dingtalk_, clock_);
        Service().SetStoreDriver(StoreKind::Dingtalk, counting_.get());
        sink_.Clear();
        SwitchOn();
    }

    std::optional<QByteArray> DriveFile(const QString& name) const {
        for (const QJsonValue& file : ding_.Files()) {
            const QJsonObject f = file.toObject();
            if (f.value(u"name").toString() == name) return ding_.FileIn(f.value(u"parent_id").toString(), name);
        }
        return std::nullopt;
    }

    int Count(const QString& route) const { return int(fake_.Requests(route).size()); }

    HttpsFakeFixture fake_;
    DingtalkFake ding_{fake_};
    std::unique_ptr<StoreDriver> dingtalk_;
    std::unique_ptr<CountingStore> counting_;
};

// A part PUT cut in the middle of its body, twice in a row: two lost lines, neither counted,
// each retried at the next tick, and the third run sends the file whole.
TEST_F(FaultDingtalkTest, APartCutMidBodyIsNotCountedAndTheRowCompletesAtALaterTick) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    const QByteArray bytes = PatternBytes(2 * 1'048'576 + 17, 5);
    BakFile(QStringLiteral("a.jpg"), bytes);
    fake_.Fail(FakeFault(QStringLiteral("oss_part"), QStringLiteral("drop"), {{QStringLiteral("times"), 2}}));

    StartService();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 60000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList(2, kNetworkFailure));
    const QList<qint64> runs = counting_->RunsAtMs();
    ASSERT_EQ(runs.size(), 3);
    EXPECT_GE(runs[1], kStartMs + 60'000);
    EXPECT_GE(runs[2], kStartMs + 120'000);
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 1);
    EXPECT_EQ(DriveFile(QStringLiteral("a.jpg")), bytes);
}

// The token stops working while the service runs (revoked, or its 7200 s counted by another
// clock): the run that meets the refusal asks for a new token once, sends the file with it,
// and the row is done in that run without a failure.
TEST_F(FaultDingtalkTest, ATokenRefusedMidRunIsRenewedOnceAndTheRowGoesInThatRun) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    BakFile(QStringLiteral("a.jpg"), PatternBytes(40'000, 1));
    const QByteArray second = PatternBytes(1'048'576 + 3, 2);
    BakFile(QStringLiteral("b.jpg"), second);

    StartService();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 60000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    ASSERT_EQ(Count(QStringLiteral("dingtalk_token")), 1);
    ding_.ExpireTokens();
    InsertPicRows(db, {{.picfileid = 2, .filename = QStringLiteral("b.jpg")}});
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 2).snd_state == 1; }, 60000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList());
    EXPECT_EQ(Count(QStringLiteral("dingtalk_token")), 2);
    EXPECT_EQ(counting_->Runs(), 2);
    EXPECT_EQ(ReadPicRow(db, 2).snd_times, 1);
    EXPECT_EQ(DriveFile(QStringLiteral("b.jpg")), second);
}

// A token the service keeps refusing after the renewal: one renewal per run, the failure is
// the token's and not counted, and once the service takes tokens again the row goes.
TEST_F(FaultDingtalkTest, ATokenStillRefusedAfterItsRenewalIsNotCounted) {
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    const QByteArray bytes = PatternBytes(70'000, 4);
    BakFile(QStringLiteral("a.jpg"), bytes);
    fake_.Fail(FakeFault(QStringLiteral("dingtalk_init"), QStringLiteral("api_error"),
                         {{QStringLiteral("code"), QStringLiteral("InvalidAuthentication")},
                          {QStringLiteral("message"), QStringLiteral("不合法的access_token")},
                          {QStringLiteral("times"), 2}}));

    StartService();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 60000))
        << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList{kOtherFailure});
    // The first token, the renewal of the first run; the second run's init is taken.
    EXPECT_EQ(Count(QStringLiteral("dingtalk_token")), 2);
    EXPECT_EQ(counting_->Runs(), 2);
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 1);
    EXPECT_EQ(DriveFile(QStringLiteral("a.jpg")), bytes);
}

class FaultDingtalkDirectionTest : public FaultDingtalkTest, public ::testing::WithParamInterface<bool> {};

// The first listing of the drive's spaces is throttled (403 QpsLimitForApi) on an
// installation that has not learned its space yet, while the space and its folder are there
// with the pictures. The run fails uncounted and makes no namesake space; the next tick's run
// finds the original: a backup goes into its folder, a restore brings its file back.
TEST_P(FaultDingtalkDirectionTest, AThrottledFirstSpaceListingMakesNoNewSpaceAndTheNextRunUsesTheOriginal) {
    const bool backup = GetParam();
    const QByteArray bytes = PatternBytes(30'000, 7);
    const QString space = ding_.AddSpace(QStringLiteral("图文备份"));
    const QString folder = ding_.AddFolder(space, QStringLiteral("pictures")).first;
    const QString db = AddAccountSet(
        3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg"), .snd_state = backup ? 0 : 1}});
    if (backup) BakFile(QStringLiteral("a.jpg"), bytes);
    if (!backup) ding_.Seed(space, folder, QStringLiteral("a.jpg"), bytes);
    fake_.Fail(FakeFault(QStringLiteral("dingtalk_spaces"), QStringLiteral("throttled")));

    StartService(backup);
    const auto handled = [&] {
        const PicRow row = ReadPicRow(db, 1);
        return (backup ? row.snd_state : row.rcv_state) != 0;
    };
    ASSERT_TRUE(WaitUntil(handled, 60000)) << TextsOfKind(EntryKind::Failure).join(u'\n').toStdString();
    SwitchOff();

    EXPECT_EQ(TextsOfKind(EntryKind::Failure), QStringList{kNetworkFailure});
    EXPECT_EQ(Count(QStringLiteral("dingtalk_space_create")), 0);
    EXPECT_EQ(ding_.Spaces().size(), 1);
    const QList<qint64> runs = counting_->RunsAtMs();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_GE(runs[1], kStartMs + 60'000);
    const PicRow row = ReadPicRow(db, 1);
    if (backup) {
        EXPECT_EQ(row.snd_state, 1);
        EXPECT_EQ(row.snd_times, 1);
        EXPECT_EQ(ding_.FileIn(folder, QStringLiteral("a.jpg")), bytes);
    } else {
        EXPECT_EQ(row.rcv_state, 1);
        EXPECT_EQ(row.rcv_times, 1);
        EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a.jpg")), bytes);
    }
    ServiceSettings learned;
    LoadServiceSettings(ProgramFolder(), learned, LogWriter(ProgramFolder()));
    EXPECT_EQ(learned.dingtalk.D_spaceid, space);
    EXPECT_TRUE(ReadErrorLogText(ProgramFolder()).contains(QStringLiteral("QpsLimitForApi")));
}

INSTANTIATE_TEST_SUITE_P(Directions, FaultDingtalkDirectionTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Backup" : "Restore"); });

}  // namespace
