// 在线升级 in a window attached to the service: the service's host asks the update server of the
// HTTPS fake with the service's own settings; the window, which has no update address of its
// own, shows the answer. Where the package manager installs the program the dialog says how
// to install the new release and downloads nothing; where the service downloads its upgrader
// itself (Windows, and here by choice) it does so into its own folder and starts exactly what
// it verified, through a recording launcher.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>

#include "app/ChannelHost.h"
#include "app/ChannelUpdateRequests.h"
#include "db/DataModule.h"
#include "support/ByteFiles.h"
#include "support/ChannelPeers.h"
#include "support/HttpTestSupport.h"
#include "support/QtPrinters.h"
#include "support/RecordingSystem.h"
#include "support/UpdateRelease.h"
#include "ui/main/AttachedLink.h"
#include "ui/main/TFrm_Main.h"
#include "ui/support/UiHarness.h"
#include "ui/update/TFrm_PC_UpdateVer.h"

namespace {

class AttachedUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(fake.Port(), 0);
        fake.ApplyTo(service.setup);
        service.values.webAddress = fake.BaseUrl();
        service.dataModule.Create();  // names the update addresses, as the service's login does
        host = std::make_unique<ChannelHost>(place.Address(), std::string(), [](const QString&) {});
        ASSERT_TRUE(host->Listening()) << host->Error().toStdString();
        window = std::make_unique<TFrm_Main>(h.services, ChannelClient::Options{place.Address(), {}, 50});
        window->show();
        ASSERT_TRUE(WaitFor([&] { return dynamic_cast<AttachedLink&>(window->Link()).Attached(); }));
    }

    void TearDown() override {
        window.reset();
        host->Stop();
        requests.reset();
    }

    // The service's update requests, in the form of an installation by the package manager or not.
    void Serve(bool packageInstalls) {
        requests = std::make_unique<ChannelUpdateRequests>(service.values, service.setup, service.log, serviceLauncher,
                                                           packageInstalls);
        host->ServeUpdates(*requests);
    }

    void Publish(const QString& info) const { SetUpdateRelease(fake, UpdateReleaseFiles().Info(info)); }

    TFrm_PC_UpdateVer* OpenChecked() {
        window->UpdateCommand();
        TFrm_PC_UpdateVer* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<TFrm_PC_UpdateVer*>(w); d && d->isVisible()) dialog = d;
        if (!dialog) return nullptr;
        const bool checked =
            WaitFor([&] { return h.wait.Shield() == nullptr && !dialog->OldVer()->text().endsWith(u'：'); }, 30000);
        return checked ? dialog : nullptr;
    }

    HttpsFakeFixture fake;
    UiHarness h;        // the window's: no web address, no update address
    UiHarness service;  // the service's settings and values
    RecordingLauncher serviceLauncher;
    std::unique_ptr<ChannelUpdateRequests> requests;
    ChannelPlace place;
    std::unique_ptr<ChannelHost> host;
    std::unique_ptr<TFrm_Main> window;
};

}  // namespace

TEST_F(AttachedUpdateTest, ANewerReleaseIsToldWithHowToInstallItAndNothingIsDownloaded) {
    ASSERT_TRUE(ChannelUpdateRequests::InstalledByPackage());
    Serve(true);
    Publish(QStringLiteral(R"({"version":"38","title":"2026070101","content":"增加：\n1. 自动重试"})"));
    TFrm_PC_UpdateVer* dialog = OpenChecked();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Status(), UpdateCheck::Status::Newer);
    EXPECT_EQ(dialog->Msg()->text(), QStringLiteral("    发现新版本，请您及时升级......"));
    EXPECT_EQ(dialog->NewVer()->text(), QStringLiteral("最新版本：V1.5(Build2026070101)"));
    EXPECT_FALSE(dialog->UpgradeButton()->isEnabled());
    const QString notes = dialog->Content()->toPlainText();
    EXPECT_TRUE(notes.contains(QStringLiteral("\nsudo apt install ./yingce-helper_1.5.38.2026070101_amd64.deb\n")))
        << notes.toStdString();
    EXPECT_TRUE(notes.contains(QStringLiteral("软件包管理器")));
    EXPECT_TRUE(notes.endsWith(QStringLiteral("增加：\n1. 自动重试"))) << "the release notes follow";
    EXPECT_EQ(fake.Requests().size(), 1) << "the check only, no download";
    EXPECT_TRUE(h.launcher.Started().isEmpty());
    SaveScreenshot(*dialog, QStringLiteral("attached_update.png"));
    dialog->CancelButton()->click();
}

TEST_F(AttachedUpdateTest, TheServiceSaysWhenItIsCurrentOrCannotAsk) {
    Serve(true);
    Publish(QStringLiteral(R"({"version":37,"title":"2026061501","content":"2026正式版发布！欢迎使用"})"));
    TFrm_PC_UpdateVer* dialog = OpenChecked();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Status(), UpdateCheck::Status::Current);
    EXPECT_EQ(dialog->Msg()->text(), QStringLiteral("    当前已经是最新版本！"));
    EXPECT_FALSE(dialog->Content()->toPlainText().contains(QStringLiteral("sudo")));
    dialog->CancelButton()->click();
    ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible(); }));

    service.values.webAddress.clear();
    dialog = OpenChecked();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Status(), UpdateCheck::Status::NoResult);
    EXPECT_EQ(dialog->Msg()->text(), QStringLiteral("    未设置官方网站地址，无法检测新版本！"));
    dialog->CancelButton()->click();
}

TEST_F(AttachedUpdateTest, TheServiceDownloadsItsUpgraderAndStartsExactlyWhatItVerified) {
    Serve(false);
    ReleaseSigningKey key;
    service.setup.updatePublicKey = key.PublicKeyBase64();
    const QByteArray program = QByteArray("#!/bin/sh\nexit 0\n") + PatternBytes(200 * 1024);
    Publish(QStringLiteral(R"({"version":38,"title":"2026070101","content":"x"})"));
    SetUpdateRelease(fake, UpdateReleaseFiles().Program(program).Signature(key.SignatureFile(program, 38)));
    TFrm_PC_UpdateVer* dialog = OpenChecked();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->UpgradeButton()->isEnabled());
    // The dialog deletes itself once it has closed, so the wait holds it only while it lives.
    const QPointer<TFrm_PC_UpdateVer> shown = dialog;
    dialog->UpgradeButton()->click();
    ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }, 30000));
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("正在升级：服务将停止，替换程序后重新启动。")});
    EXPECT_TRUE(WaitFor([&] { return !shown || !shown->isVisible(); }));
    EXPECT_TRUE(service.values.updateProgramPath.startsWith(service.values.programFolder));
    EXPECT_EQ(ReadFileBytes(service.values.updateProgramPath), program);
    EXPECT_EQ(serviceLauncher.Started(), QStringList{service.values.updateProgramPath});
    EXPECT_TRUE(h.launcher.Started().isEmpty()) << "the window starts nothing";
}

TEST_F(AttachedUpdateTest, AnUpgraderThatFailsTheServicesCheckIsNeverStarted) {
    Serve(false);
    ReleaseSigningKey key, otherKey;
    service.setup.updatePublicKey = key.PublicKeyBase64();
    const QByteArray program = QByteArray("#!/bin/sh\nexit 0\n") + PatternBytes(1024);
    Publish(QStringLiteral(R"({"version":38,"title":"2026070101","content":"x"})"));
    SetUpdateRelease(fake, UpdateReleaseFiles().Program(program).Signature(otherKey.SignatureFile(program, 38)));
    TFrm_PC_UpdateVer* dialog = OpenChecked();
    ASSERT_NE(dialog, nullptr);
    dialog->UpgradeButton()->click();
    ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }, 30000));
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("网络错误或更新文件不存在！")});
    EXPECT_TRUE(WaitFor([&] { return dialog->UpgradeButton()->isEnabled(); }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(QFile::exists(service.values.updateProgramPath));
    EXPECT_TRUE(serviceLauncher.Started().isEmpty());
    // Nor does a direct request start anything without a verified download.
    EXPECT_FALSE(requests->Handle(QStringLiteral("updateApply")).ok);
    EXPECT_TRUE(serviceLauncher.Started().isEmpty());
    dialog->CancelButton()->click();
}
