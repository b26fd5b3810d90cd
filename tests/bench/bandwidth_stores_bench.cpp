// The bandwidth limit over everything the worker has in flight at once, printed, never
// asserted against a goal: one backup row of a picture and its three variants through the real
// worker (PostgreSQL, the real clock) to the FTP server, the netdisk and the drive of the HTTPS
// fake at once, each store with the row's four files on connections of its own, twelve
// transfers drawing from one limit. The bytes they were granted, the wall time from the switch
// to the row's end, the achieved sum and its ratio to the limit.
//
//   YINGCE_PG_* as for the tests; YINGCE_BENCH_BANDWIDTH_KIB (default 512),
//   YINGCE_BENCH_BANDWIDTH_MIB (default 12: the row's bytes over the three stores)
#include <QElapsedTimer>
#include <cstdio>

#include "base/BandwidthBudget.h"
#include "base/DateText.h"
#include "config/SettingsFile.h"
#include "stores/baidu/BaiduLanes.h"
#include "stores/dingtalk/DingtalkLanes.h"
#include "stores/ftp/FtpLanes.h"
#include "support/BenchFigures.h"
#include "support/ByteFiles.h"
#include "support/DingtalkFake.h"
#include "support/FtpServerFixture.h"
#include "support/HttpsFakeFixture.h"
#include "support/ServiceFixture.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"

namespace {

class BandwidthStoresBench : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        fake_.ApplyTo(setup_);
        ding_.ApplyTo(setup_);
        setup_.parallelFiles = 4;
        setup_.pickIntervalMs = 100;  // the row is picked at once: the time is its transfers
        serviceClock_ = &realClock_;
    }
    void TearDown() override {
        ServiceTest::TearDown();  // the service goes first: it still calls its drivers
        for (auto& driver : drivers_) driver.reset();
    }

    // The limit as the user sets it: a timetable of one window for the whole day.
    ServiceSettings Settings(qint64 limitKiB) const {
        ServiceSettings s;
        s.T_bandwidth_limit = QStringLiteral("00:00,%1").arg(limitKiB);
        s.M_flag0 = 1;
        s.Bak_path = BakFolder();
        ApplyFtpLogin(s, ftp_, QStringLiteral("limited"));
        ApplyBaiduLogin(s, fake_, QStringLiteral("code-limit"));
        s.baidu.B_N_folder = QStringLiteral("limited");
        ApplyDingtalkLogin(s.dingtalk, QStringLiteral("limited"));
        ApplyDingtalkToken(s.dingtalk, ding_);
        return s;
    }

    // Seconds from the switch to the row's end.
    double SendRow(BandwidthBudget& budget, qint64 limitKiB) {
        const ServiceSettings s = Settings(limitKiB);
        WriteSettings(s);
        WriteServiceKeys(ProgramFolder(), s,
                         {u"B_N_access_token", u"B_N_refresh_token", u"B_N_expires_in", u"B_N_date_token",
                          u"D_access_token", u"D_expires_in", u"D_date_token"});
        CreateService({false, false, false});
        Service().SetBandwidthBudget(&budget);
        drivers_[0] = std::make_unique<FtpLanes>();
        drivers_[1] = MakeBaiduLanes(setup_);
        drivers_[2] = MakeDingtalkLanes(setup_);
        Service().SetStoreDriver(StoreKind::Ftp, drivers_[0].get());
        Service().SetStoreDriver(StoreKind::Baidu, drivers_[1].get());
        Service().SetStoreDriver(StoreKind::Dingtalk, drivers_[2].get());
        sink_.Clear();
        QElapsedTimer timer;
        timer.start();
        SwitchOn();
        const bool done = WaitUntil([&] { return !sink_.EntriesOfKind(EntryKind::Success).isEmpty(); }, 600'000);
        const double seconds = timer.nsecsElapsed() / 1e9;
        EXPECT_TRUE(done) << sink_.EntryTexts().join(u'\n').toStdString();
        EXPECT_TRUE(sink_.EntriesOfKind(EntryKind::Failure).isEmpty()) << sink_.EntryTexts().join(u'\n').toStdString();
        SwitchOff();
        DestroyService();
        return seconds;
    }

    SystemClock realClock_;
    FtpServerFixture ftp_;
    HttpsFakeFixture fake_;
    DingtalkFake ding_{fake_};
    std::unique_ptr<StoreDriver> drivers_[3];
};

TEST_F(BandwidthStoresBench, TwelveTransfersOfThreeStoresUnderOneLimit) {
    const qint64 limitKiB = BenchFigures::EnvInt("YINGCE_BENCH_BANDWIDTH_KIB", 512);
    const qint64 rowBytes = qint64(BenchFigures::EnvInt("YINGCE_BENCH_BANDWIDTH_MIB", 12)) * 1024 * 1024;
    const qint64 fileBytes = rowBytes / 12;
    const QString name = QStringLiteral("p1.jpg");
    for (const QString& prefix : {QString(), QStringLiteral("l_"), QStringLiteral("s_"), QStringLiteral("m_")})
        BakFile(prefix + name, PatternBytes(fileBytes, qHash(prefix)));
    AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = name}});

    BandwidthBudget budget;
    const double seconds = SendRow(budget, limitKiB);
    const qint64 granted = budget.Granted(BandwidthBudget::Direction::Up);
    const double achievedKiB = granted / 1024.0 / seconds;
    std::printf("limit %lld KiB/s; one row of 4 files of %lld KiB to FTP, the netdisk and the drive at once\n",
                limitKiB, fileBytes / 1024);
    std::printf("3 stores x 4 files at once: %lld KiB in %6.2f s, achieved %7.1f KiB/s = %.3f of the limit\n",
                granted / 1024, seconds, achievedKiB, achievedKiB / double(limitKiB));
    std::fflush(stdout);
    EXPECT_GE(granted, 12 * fileBytes);
}

}  // namespace
