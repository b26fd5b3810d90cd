// Faults of the netdisk from end to end: the real worker over PostgreSQL and the real Baidu
// store against the HTTPS fake, which cuts a part, answers 5xx or an HTML page, holds its
// answer past the time-out or refuses the token in the middle of a row. Each row ends done
// once, with the remote file identical, and only the server's own refusals counted.
#include <QDir>

#include "config/SettingsFile.h"
#include "stores/baidu/BaiduStore.h"
#include "support/ByteFiles.h"
#include "support/CountingStore.h"
#include "support/HttpsFakeFixture.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"

namespace {

const QString kRemoteFolder = QStringLiteral("/apps/澄枫映册助手/图文/");

struct HttpsFault {
    const char* name;
    const char* route;
    const char* kind;
    QJsonObject params;
    // The one failure entry starts with this; empty: the store got over it in the same run.
    QString failurePrefix;
    int attemptsCounted;  // in the end, with the success
};

class FaultHttpsTest : public ServiceTest, public ::testing::WithParamInterface<HttpsFault> {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        fake_.ApplyTo(setup_);
    }

    void TearDown() override {
        ServiceTest::TearDown();  // the service goes first: it still calls its drivers
        counting_.reset();
        baidu_.reset();
    }

    void StartService() {
        ServiceSettings s;
        s.M_flag0 = 1;
        s.Bak_path = BakFolder();
        ApplyBaiduLogin(s, fake_, QStringLiteral("code-fault"));
        s.baidu.B_N_folder = QStringLiteral("图文");
        WriteSettings(s);
        WriteServiceKeys(ProgramFolder(), s,
                         {u"B_N_access_token", u"B_N_refresh_token", u"B_N_expires_in", u"B_N_date_token"});
        CreateService({false, false, false});
        baidu_ = std::make_unique<BaiduStore>(setup_);
        counting_ = std::make_unique<CountingStore>(*baidu_, clock_);
        Service().SetStoreDriver(StoreKind::Baidu, counting_.get());
        sink_.Clear();
        SwitchOn();
    }

    HttpsFakeFixture fake_;
    std::unique_ptr<BaiduStore> baidu_;
    std::unique_ptr<CountingStore> counting_;
};

TEST_P(FaultHttpsTest, RowEndsDoneOnceWithTheFileIdenticalAndOnlyRefusalsCounted) {
    const HttpsFault& fault = GetParam();
    const QString db = AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    // Two parts for the main file, so a part can be cut while another already went.
    const QByteArray main = PatternBytes(4'194'304 + 1000, 1);
    const QByteArray variant = PatternBytes(50'000, 2);
    BakFile(QStringLiteral("a.jpg"), main);
    BakFile(QStringLiteral("l_a.jpg"), variant);
    QJsonObject request = fault.params;
    request.insert(QStringLiteral("route"), QString::fromUtf8(fault.route));
    request.insert(QStringLiteral("kind"), QString::fromUtf8(fault.kind));
    request.insert(QStringLiteral("times"), 1);
    fake_.Fail(request);

    StartService();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }, 90000));
    SwitchOff();

    const QStringList failures = TextsOfKind(EntryKind::Failure);
    if (fault.failurePrefix.isEmpty()) {
        EXPECT_EQ(failures, QStringList());
        EXPECT_EQ(counting_->Runs(), 1);
    } else {
        ASSERT_EQ(failures.size(), 1);
        EXPECT_TRUE(failures.first().startsWith(fault.failurePrefix)) << failures.first().toStdString();
        const QList<qint64> runs = counting_->RunsAtMs();
        ASSERT_EQ(runs.size(), 2);
        EXPECT_GE(runs[1], kStartMs + 60'000);  // the retry waited for the tick
    }
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_times, fault.attemptsCounted);
    EXPECT_EQ(fake_.BaiduFile(kRemoteFolder + QStringLiteral("a.jpg")), main);
    EXPECT_EQ(fake_.BaiduFile(kRemoteFolder + QStringLiteral("l_a.jpg")), variant);
    EXPECT_EQ(row.snd_b_n_fs_id.split(u',').size(), 2) << row.snd_b_n_fs_id.toStdString();
    EXPECT_EQ(fake_.BaiduFiles().size(), 2);  // nothing else left on the netdisk
}

const QString kNetwork = QStringLiteral("网络异常(60秒后自动重试)[百度网盘]");
const QString kOther = QStringLiteral("其它异常(60秒后自动重试)[百度网盘](");

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultHttpsTest,
    ::testing::Values(
        HttpsFault{"ResetInAPart", "superfile2", "drop", {}, kNetwork, 1},
        HttpsFault{"ServerError", "precreate", "status", {{QStringLiteral("status"), 503}}, kOther, 2},
        HttpsFault{"HtmlInsteadOfJson", "create", "html", {{QStringLiteral("status"), 502}}, kOther, 2},
        // The client gives up after its 30 s answer time-out: a lost line, not counted.
        HttpsFault{"HangPastTheTimeOut", "precreate", "hang", {{QStringLiteral("ms"), 33000}}, kNetwork, 1},
        // Renewed with the refresh token and tried again in the same run.
        HttpsFault{"TokenRefusedMidRun", "create", "xpan_errno", {{QStringLiteral("errno"), -6}}, QString(), 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
