// The 服务状态 window in both forms of the main window, opened as a user opens it (the tools
// menu, the tray menu): attached, it reads the system's service's status.json in its runtime
// folder; in the desktop form, the window's own transfers through the health and the notices
// the program gives it. Both say the same things in the same words, and read again while open.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/NoticeServiceObserver.h"
#include "app/ServiceHealth.h"
#include "app/StatusSnapshot.h"
#include "channel/ChannelServer.h"
#include "db/DataModule.h"
#include "notice/NoticeCenter.h"
#include "notice/NoticeSettings.h"
#include "platform/service_places.h"
#include "service/TransferService.h"
#include "support/ChannelPeers.h"
#include "support/FakeClock.h"
#include "ui/main/TFrm_Main.h"
#include "ui/main/TrayIcon.h"
#include "ui/status/TFrm_ServiceStatus.h"
#include "ui/support/UiHarness.h"

namespace {

const QString kFtp = QStringLiteral("ftp服务器");
const QString kFailure = QStringLiteral("Socket Error # 111");

// What the refresh timer does when its interval is up.
void Tick(TFrm_ServiceStatus& view) { ASSERT_TRUE(QMetaObject::invokeMethod(view.RefreshTimer(), "timeout")); }

QAction* MenuItem(TFrm_Main& window, const QString& caption) {
    for (QMenu* menu : window.MainMenus())
        for (QAction* item : menu->actions())
            if (item->text() == caption) return item;
    return nullptr;
}

// The attached window over a stand-in of the service's channel; the test writes status.json
// as the service does, with the service's lock held by this process.
class AttachedStatusViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("YINGCE_RUNTIME_DIR", place.Folder().toUtf8());
        std::string error;
        auto listener = platform::ListenOnChannel(place.Address(), {}, error);
        ASSERT_TRUE(listener) << error;
        server = std::make_unique<ChannelServer>(std::move(listener), requests, [](const QString&) {});
        lock = platform::AcquireServiceLock(place.Folder().toStdString(), error);
        ASSERT_TRUE(lock) << error;
        window = std::make_unique<TFrm_Main>(h.services, ChannelClient::Options{place.Address(), {}, 50});
        window->show();
        ASSERT_TRUE(WaitFor([&] { return server->AttachedWindows() == 1; }));
    }
    void TearDown() override {
        window.reset();
        qunsetenv("YINGCE_RUNTIME_DIR");
    }

    void Write(const ServiceStatusDocument& status) const {
        ASSERT_EQ(status.WriteTo(ServiceStatusPath(place.Folder())), QString());
    }

    static ServiceStatusDocument Status(bool failing) {
        ServiceStatusDocument status;
        status.pid = platform::CurrentProcessId();
        status.runningSince = QDateTime(QDate(2027, 1, 3), QTime(8, 0));
        status.version = QStringLiteral("V1.5(Build2026061501)通用版[A1-S1]");
        status.transfersOn = true;
        StoreHealth ftp{kFtp,
                        QDateTime(QDate(2027, 1, 3), QTime(9, 0)),
                        QDateTime(QDate(2027, 1, 3), QTime(9, 5)),
                        kFailure,
                        failing,
                        {}};
        if (failing) {
            ftp.failingSince = ftp.lastFailure;
            status.problems.append(kFtp + QStringLiteral("失败：") + kFailure);
        }
        status.stores = {ftp};
        status.noticeChannels = {
            {QStringLiteral("钉钉群机器人"), QDateTime(QDate(2027, 1, 3), QTime(8, 30)), {}, {}, 0}};
        status.summaryDay = QDate(2027, 1, 3);
        status.backlogAsOf = QDateTime(QDate(2027, 1, 3), QTime(8, 30));
        status.backlog = {{QStringLiteral("总账"), {}, 12, QDateTime(QDate(2027, 1, 2), QTime(17, 40))}};
        status.verification = VerificationHealth{QDateTime(QDate(2027, 1, 2), QTime(23, 0)), true, false,
                                                 QStringLiteral("已校验300条，没有发现问题"), QString()};
        status.written = QDateTime::currentDateTime();
        return status;
    }

    UiHarness h;
    ChannelPlace place;
    RecordingRequests requests;
    std::unique_ptr<ChannelServer> server;
    std::unique_ptr<platform::ServiceLock> lock;
    std::unique_ptr<TFrm_Main> window;
};

TEST_F(AttachedStatusViewTest, ShowsTheServicesStatusFileAndReadsItAgainWhileOpen) {
    Write(Status(true));
    QAction* item = MenuItem(*window, QStringLiteral("服务状态"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    TFrm_ServiceStatus* view = window->StatusView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor([&] { return view->isVisible(); }));
    EXPECT_TRUE(view->RefreshTimer()->isActive());
    EXPECT_EQ(view->Headline()->text(),
              QStringLiteral(
                  "有1项需要处理，传输已启动。自2027-01-03 08:00:00起运行，版本V1.5(Build2026061501)通用版[A1-S1]。"));
    const QString body = view->BodyText();
    for (const QString& said : {
             QStringLiteral("状态：异常（degraded）"),
             QStringLiteral("ftp服务器失败：Socket Error # 111"),
             QStringLiteral("ftp服务器：上次成功 2027-01-03 09:00:00，上次失败 2027-01-03 09:05:00（Socket Error # "
                            "111），自2027-01-03 09:05:00起一直失败"),
             QStringLiteral("待传图文：截至2027-01-03 08:30:00（每日汇总）"),
             QStringLiteral("账套总账：12条待传，最早一条至少自2027-01-02 17:40:00起等待"),
             QStringLiteral("钉钉群机器人：上次送达 2027-01-03 08:30:00"),
             QStringLiteral("每日汇总：上次发出于2027-01-03"),
             QStringLiteral("校验：上次校验2027-01-02 23:00:00结束，没有发现问题"),
         })
        EXPECT_TRUE(body.contains(said)) << said.toStdString() << "\n" << body.toStdString();
    EXPECT_FALSE(SaveScreenshot(*view, QStringLiteral("status_view.png")).isEmpty());

    Write(Status(false));
    Tick(*view);
    EXPECT_TRUE(view->Headline()->text().startsWith(QStringLiteral("一切正常，传输已启动。")))
        << view->Headline()->text().toStdString();
    EXPECT_TRUE(view->BodyText().contains(QStringLiteral("状态：正常（ok）")));

    ASSERT_TRUE(QFile::remove(ServiceStatusPath(place.Folder())));
    Tick(*view);
    EXPECT_TRUE(view->Headline()->text().startsWith(QStringLiteral("服务未运行（没有状态文件")))
        << view->Headline()->text().toStdString();
    EXPECT_TRUE(view->BodyText().isEmpty());

    view->close();
    EXPECT_FALSE(view->RefreshTimer()->isActive()) << "a closed view reads nothing";
}

// A status file its service left behind (its lock is free) or stopped rewriting speaks for no
// running service.
TEST_F(AttachedStatusViewTest, AStatusFileOfNoRunningServiceSaysSo) {
    ServiceStatusDocument stale = Status(false);
    stale.written = QDateTime::currentDateTime().addSecs(-ServiceStatusDocument::kStaleSeconds - 60);
    Write(stale);
    window->ServiceStatusCommand();
    TFrm_ServiceStatus* view = window->StatusView();
    EXPECT_TRUE(view->Headline()->text().startsWith(QStringLiteral("服务已停止响应（状态文件自")))
        << view->Headline()->text().toStdString();

    Write(Status(false));
    lock.reset();
    view->Refresh();
    EXPECT_TRUE(view->Headline()->text().contains(QStringLiteral("已结束"))) << view->Headline()->text().toStdString();
}

// The desktop form: the window's own service told through the health and the notices as the
// program wires them; the tray menu opens the same window.
class DesktopStatusViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        NoticeSettings settings;
        settings.webhookUrl = QStringLiteral("https://127.0.0.1:9/hook?token=secret-token");
        SaveNoticeSettings(h.values.programFolder, settings);
        notices.Reload();
        h.services.trayAvailable = [] { return true; };
        h.services.serviceStatus = [this] {
            return TakeStatusSnapshot(
                {since, h.values.VersionLabel(), &window->Service(), health, notices, clock.WallTime()});
        };
        h.dataModule.Create();
        window = std::make_unique<TFrm_Main>(h.services, *h.dataModule.Get());
        window->Service().SetObserver(&health);
    }
    void TearDown() override {
        window->Service().SetObserver(nullptr);
        window.reset();
        notices.Stop();
    }

    QAction* TrayItem() const {
        for (QAction* item : window->Tray()->Icon()->contextMenu()->actions())
            if (item->text() == QStringLiteral("服务状态")) return item;
        return nullptr;
    }

    UiHarness h;
    FakeClock clock;
    NoticeCenter notices{h.values.programFolder, h.setup, clock, &h.log, [] { return NoticeIdentity{}; }};
    NoticeServiceObserver observer{notices};
    ServiceHealth health{observer, [this] { return clock.WallTime(); }, false};
    QDateTime since = clock.WallTime();
    std::unique_ptr<TFrm_Main> window;
};

TEST_F(DesktopStatusViewTest, ShowsTheWindowsOwnTransfersFromTheTrayMenu) {
    health.StoreRan(kFtp, true, kFailure);
    clock.AdvanceMs(30 * 60 * 1000);  // failing for the outage time: now a problem of the status
    QAction* item = TrayItem();
    ASSERT_NE(item, nullptr);
    item->trigger();
    TFrm_ServiceStatus* view = window->StatusView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->Headline()->text().startsWith(QStringLiteral("有1项需要处理，传输已停止。")))
        << view->Headline()->text().toStdString();
    const QString body = view->BodyText();
    EXPECT_TRUE(body.contains(QStringLiteral("ftp服务器失败：Socket Error # 111"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("Webhook：上次送达 无"))) << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("secret-token"))) << "a channel's address carries its token";
    EXPECT_TRUE(body.contains(QStringLiteral("一天内没有每日汇总，待传数量未知"))) << body.toStdString();

    health.StoreRan(kFtp, true, QString());
    view->Refresh();
    EXPECT_TRUE(view->Headline()->text().startsWith(QStringLiteral("一切正常")))
        << view->Headline()->text().toStdString();
    EXPECT_TRUE(view->BodyText().contains(QStringLiteral("ftp服务器：上次成功 "))) << view->BodyText().toStdString();
}

}  // namespace
