// The service's channel from end to end: the real transfer service hosted with its channel
// (real worker, account sets in PostgreSQL, the real FTP store against the real FTP server),
// a window attached over the real socket that switches the transfers on and sees the row go.
#include <QDir>
#include <QFile>

#include "app/ChannelHost.h"
#include "app/ChannelLoginRequests.h"
#include "app/ChannelStorageRequests.h"
#include "config/DialogSettingsJson.h"
#include "config/TransfersChoice.h"
#include "db/ProfileDatabase.h"
#include "stores/ftp/FtpStore.h"
#include "support/ByteFiles.h"
#include "support/ChannelPeers.h"
#include "support/FtpServerFixture.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "support/SilentPort.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"
#include "transfer/UiSinkFanOut.h"
#include "ui/attached/AttachedDbLogins.h"
#include "ui/attached/AttachedResets.h"
#include "ui/dbcfg/TFrm_Srv_DBCfg.h"

namespace {

class ChannelServiceE2eTest : public ServiceTest {
protected:
    void TearDown() override {
        window_.reset();
        if (host_) host_->Stop();  // no request reaches the service while it goes
        ServiceTest::TearDown();
        host_.reset();
        fanOut_.reset();
        ftp_.reset();
    }

    // The service with its channel, as the service role puts them together.
    void StartHostedService(const FtpServerFixture& server) {
        ServiceSettings s;
        s.M_flag0 = 1;
        s.Bak_path = BakFolder();
        ApplyFtpLogin(s, server, QStringLiteral("图文备份"));
        WriteSettings(s);
        host_ = std::make_unique<ChannelHost>(place_.Address(), std::string(), [](const QString&) {});
        ASSERT_TRUE(host_->Listening()) << host_->Error().toStdString();
        fanOut_ = std::make_unique<UiSinkFanOut>(std::initializer_list<UiSink*>{&sink_, &host_->Sink()});
        serviceSink_ = fanOut_.get();
        CreateService({false, false, false});
        ftp_ = std::make_unique<FtpStore>();
        Service().SetStoreDriver(StoreKind::Ftp, ftp_.get());
        host_->Serve(Service(), ProgramFolder());
        host_->ServeDatabases(*values_, setup_, Data());
        host_->ServeStorage(*values_, setup_, *log_, nullptr);
    }

    void AttachWindow() {
        window_ = std::make_unique<ChannelClient>(ChannelClient::Options{place_.Address(), {}, 50}, windowSink_,
                                                  states_.Listener());
        window_->Start();
        ASSERT_TRUE(states_.WaitForCount(ChannelState::Attached, 1));
    }

    ChannelAnswer Switch(bool on) {
        return window_->Request(QStringLiteral("switch"), {{QStringLiteral("on"), on}}, 20000);
    }

    void StopHostedService() {
        window_.reset();
        host_->Stop();
        DestroyService();
        host_.reset();
    }

    ChannelPlace place_;
    std::unique_ptr<LogWriter> log_ = std::make_unique<LogWriter>(ProgramFolder());
    std::unique_ptr<ChannelHost> host_;
    std::unique_ptr<UiSinkFanOut> fanOut_;
    std::unique_ptr<FtpStore> ftp_;
    RecordingSink windowSink_;
    ClientStates states_;
    std::unique_ptr<ChannelClient> window_;
};

TEST_F(ChannelServiceE2eTest, AttachedWindowSwitchesTheServiceOnAndSeesTheRowGo) {
    const QString db =
        AddAccountSet(3, QStringLiteral("账套A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    BakFile(QStringLiteral("a.jpg"), QByteArrayLiteral("the picture"));
    FtpServerFixture server;
    StartHostedService(server);
    AttachWindow();

    const ChannelAnswer on = Switch(true);
    EXPECT_TRUE(on.ok) << on.text.toStdString();
    EXPECT_TRUE(SavedTransfersOn(ProgramFolder()));
    ASSERT_TRUE(WaitUntil([&] { return !windowSink_.EntriesOfKind(EntryKind::Success).isEmpty(); }))
        << windowSink_.EntryTexts().join(u'\n').toStdString();
    ASSERT_TRUE(WaitUntil([&] { return ReadPicRow(db, 1).snd_state == 1; }));
    EXPECT_EQ(ReadFileBytes(QDir(server.PathOf(QStringLiteral("图文备份"))).filePath(QStringLiteral("a.jpg"))),
              QByteArrayLiteral("the picture"));
    EXPECT_EQ(windowSink_.ServiceSwitches().last(), (std::pair<QString, int>{QStringLiteral("已启动服务"), 0}));
    // The service keeps its own rule: no reset beside its running transfers.
    AttachedResets resets(*window_);
    EXPECT_EQ(resets.Reset(3, true, false), QStringLiteral("重置失败！详细信息：当前已开启服务，请先停止服务！"));
    EXPECT_EQ(ReadPicRow(db, 1).snd_state, 1);

    const ChannelAnswer off = Switch(false);
    EXPECT_TRUE(off.ok) << off.text.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return windowSink_.ServiceSwitches().last().first == QStringLiteral("已停止服务"); }));
    Service().WaitForBackgroundThreads();
    ASSERT_TRUE(WaitUntil([&] { return !Service().WorkerStillEnding(); }));
    EXPECT_EQ(resets.Reset(3, true, false), QStringLiteral("重置成功！"));
    EXPECT_EQ(ReadPicRow(db, 1).snd_state, 0);
    // The window's list is the service's own, entry for entry.
    ASSERT_TRUE(WaitUntil([&] { return windowSink_.Entries().size() == sink_.Entries().size(); }));
    QList<QStringList> shown, made;
    for (const ListEntry& e : windowSink_.Entries()) shown.append(e.Cells());
    for (const ListEntry& e : sink_.Entries()) made.append(e.Cells());
    EXPECT_EQ(shown, made);
}

// The login the transfers work with does not change under them: a window's save is refused
// while they run, and done (and logged in with) once they are off.
TEST_F(ChannelServiceE2eTest, TheDatabaseLoginIsSavedOnlyWhileTheTransfersAreOff) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(YINGCE_PROFILE_DB), ProgramFolder() + QStringLiteral("/srvdbcfg.db")));
    FtpServerFixture server;
    StartHostedService(server);
    const LogWriter log(ProgramFolder());
    int loginsAsked = 0;
    ChannelLoginRequests logins(*values_, setup_, log, [&loginsAsked] { ++loginsAsked; });
    logins.Open(Data());
    host_->ServeLogins(logins);
    AttachWindow();
    const auto saved = [&] { return ReadSavedConnection(Data().Pool(), values_->profileDefName, log); };
    const std::optional<SavedConnection> before = saved();
    AttachedDbLogins window(*window_);
    const DbBoxes typed{values_->db.server, values_->db.database, values_->db.user, values_->db.password, 102};

    ASSERT_TRUE(Switch(true).ok);
    EXPECT_EQ(window.Connect(typed), QStringLiteral("当前已开启服务，请先停止服务！"));
    EXPECT_EQ(saved().has_value(), before.has_value());
    EXPECT_EQ(loginsAsked, 0);

    ASSERT_TRUE(Switch(false).ok);
    Service().WaitForBackgroundThreads();
    ASSERT_TRUE(WaitUntil([&] { return !Service().WorkerStillEnding(); }));
    EXPECT_EQ(window.Connect(typed), QString());
    ASSERT_TRUE(saved());
    EXPECT_EQ(saved()->database, values_->db.database);
    EXPECT_EQ(loginsAsked, 1);
    host_->Stop();  // before the requests it serves go
}

// The choice is config.ini's: a service started again finds it as the window left it.
TEST_F(ChannelServiceE2eTest, SwitchChoiceOutlivesTheService) {
    AddAccountSet(3, QStringLiteral("账套A"));
    FtpServerFixture server;
    EXPECT_TRUE(SavedTransfersOn(ProgramFolder()));  // nothing chosen yet: a new installation backs up
    StartHostedService(server);
    AttachWindow();
    ASSERT_TRUE(Switch(false).ok);
    StopHostedService();

    StartHostedService(server);
    EXPECT_FALSE(SavedTransfersOn(ProgramFolder()));
    AttachWindow();  // the window of before, attached again
    ASSERT_TRUE(states_.WaitForCount(ChannelState::Attached, 2));
    ASSERT_TRUE(Switch(true).ok);
    StopHostedService();
    EXPECT_TRUE(SavedTransfersOn(ProgramFolder()));
}

}  // namespace

namespace {

// A store's probe asked by a window runs on a thread of the service: the request is answered at
// once, the transfers wait for it, and the service's stop ends it at its next stop check.
TEST_F(ChannelServiceE2eTest, AProbeHoldsTheTransfersBackAndEndsWithTheService) {
    AddAccountSet(3, QStringLiteral("账套A"));
    FtpServerFixture server;
    StartHostedService(server);
    AttachWindow();
    ASSERT_TRUE(Switch(false).ok);
    SilentPort silent;  // connected, and no greeting ever comes
    ServiceSettings typed;
    typed.ftp.F_host = QStringLiteral("127.0.0.1");
    typed.ftp.F_port = silent.Port();
    typed.ftp.F_username = QStringLiteral("tester");
    typed.ftp.F_password = QStringLiteral("secret");
    typed.ftp.F_folder = QStringLiteral("verify");
    const ChannelAnswer started = window_->Request(QStringLiteral("verifyStore"),
                                                   {{QStringLiteral("store"), 1},
                                                    {QStringLiteral("backup"), true},
                                                    {QStringLiteral("settings"), DialogSettingsJson(typed, true)}},
                                                   20000);
    ASSERT_TRUE(started.ok) << started.text.toStdString();
    const QJsonObject job{{QStringLiteral("job"), started.fields.value(QStringLiteral("job"))}};
    const ChannelAnswer pending = window_->Request(QStringLiteral("storageJob"), job, 20000);
    EXPECT_TRUE(pending.ok);
    EXPECT_FALSE(pending.fields.value(QStringLiteral("done")).toBool());

    const ChannelAnswer on = Switch(true);
    EXPECT_FALSE(on.ok);
    EXPECT_EQ(on.text, ChannelStorageRequests::kProbingText);
    EXPECT_FALSE(Service().Running());
    const ChannelAnswer second = window_->Request(QStringLiteral("testNotice"), {}, 20000);
    EXPECT_EQ(second.text, ChannelStorageRequests::kBusyText);

    StopHostedService();  // returns once the verification has ended
}

}  // namespace
