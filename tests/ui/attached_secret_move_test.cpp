// A window attached to the service moves the secrets its user saved before the service was
// installed: the service (a real transfer service and its host, in its own scope in the data
// folder) lists what it cannot open, the window opens it with its user's key (a home folder of
// the test) and sends it back, the service keeps it in its own scope, and the user is told
// plainly, in one box, what nobody here could open and must be typed again.
#include <gtest/gtest.h>

#include "app/ChannelHost.h"
#include "config/SecretText.h"
#include "config/SettingsFile.h"
#include "db/ProfileDatabase.h"
#include "support/ChannelPeers.h"
#include "support/SecretScopes.h"
#include "support/ServiceFixture.h"
#include "ui/main/TFrm_Main.h"
#include "ui/support/UiHarness.h"

namespace {

class AttachedSecretMoveTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        ASSERT_TRUE(CopyEmptyProfileDb(ProgramFolder()));
        AddAccountSet(3, QStringLiteral("账套A"));
    }

    void TearDown() override {
        window.reset();
        if (host) host->Stop();
        ServiceTest::TearDown();
        UseUserSecretScope();
    }

    QByteArray Home(const char* user) const { return homes.filePath(QString::fromLatin1(user)).toLocal8Bit(); }
    QString Stored(QStringView section, QStringView key) const {
        return ReadSettingText(ProgramFolder(), section, key);
    }
    std::optional<SavedConnection> SavedLogin() {
        return ReadSavedConnection(Data().Pool(), values_->profileDefName, log);
    }

    void StartHostedService() {
        host = std::make_unique<ChannelHost>(place.Address(), std::string(), [](const QString&) {});
        ASSERT_TRUE(host->Listening()) << host->Error().toStdString();
        host->ServeSecretMove(ProgramFolder(), values_->profileDefName, log, Data());
        host->Serve(Service(), ProgramFolder());
    }

    void OpenWindow() {
        window = std::make_unique<TFrm_Main>(h.services, ChannelClient::Options{place.Address(), {}, 50});
        window->show();
    }

    QTemporaryDir homes;
    ScopedEnv alice{"XDG_CONFIG_HOME", Home("alice")};  // the user whose window attaches
    UiHarness h;
    LogWriter log{ProgramFolder()};
    ChannelPlace place;
    std::unique_ptr<ChannelHost> host;
    std::unique_ptr<TFrm_Main> window;
};

const SettingName kFtpPassword{QStringLiteral("Ftp_Cfg"), QStringLiteral("F_password")};
const SettingName kBaiduCode{QStringLiteral("Baidu_NetDisk_Cfg"), QStringLiteral("B_N_code")};
const SettingName kDingtalkSecret{QStringLiteral("Dingtalk_Cfg"), QStringLiteral("D_clientsecret")};

}  // namespace

TEST_F(AttachedSecretMoveTest, TheUsersSecretsAndSavedLoginMoveAndWhatNobodyOpensIsAskedFor) {
    // Alice's own values, another account's, and one the service saved itself.
    WriteSecret(ProgramFolder(), kFtpPassword.section, kFtpPassword.key, QStringLiteral("ftp密码"));
    {
        const ScopedEnv bob("XDG_CONFIG_HOME", Home("bob"));
        WriteSecret(ProgramFolder(), kBaiduCode.section, kBaiduCode.key, QStringLiteral("bob's code"));
    }
    CreateService({false, false, false});
    SaveConnection(Data().Pool(), values_->profileDefName,
                   {Pg().Server(), QStringLiteral("KIV51_System"), QStringLiteral("sa"), QStringLiteral("登录密码")});
    const ScopedServiceSecrets service(ProgramFolder());
    WriteSecret(ProgramFolder(), kDingtalkSecret.section, kDingtalkSecret.key, QStringLiteral("the service's"));
    const QString bobsCode = Stored(kBaiduCode.section, kBaiduCode.key);
    const QString servicesSecret = Stored(kDingtalkSecret.section, kDingtalkSecret.key);
    ASSERT_TRUE(SavedLogin()->passwordUnreadable);
    Service().LoadSettings();
    ASSERT_EQ(Service().Settings().ftp.F_password, QString()) << "the service cannot open alice's value yet";

    StartHostedService();
    OpenWindow();
    ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }, 20000));
    EXPECT_EQ(h.info.infos,
              QStringList{QStringLiteral("以下设置已无法读取，请重新输入：[Baidu_NetDisk_Cfg] B_N_code")});

    EXPECT_TRUE(Stored(kFtpPassword.section, kFtpPassword.key).startsWith(kServiceSecretMarker));
    EXPECT_EQ(ReadSecret(ProgramFolder(), kFtpPassword.section, kFtpPassword.key, log).value,
              QStringLiteral("ftp密码"));
    EXPECT_EQ(Service().Settings().ftp.F_password, QStringLiteral("ftp密码")) << "the service took the moved value";
    const std::optional<SavedConnection> login = SavedLogin();
    ASSERT_TRUE(login.has_value());
    EXPECT_FALSE(login->passwordUnreadable);
    EXPECT_EQ(login->password, QStringLiteral("登录密码"));
    EXPECT_EQ(Stored(kBaiduCode.section, kBaiduCode.key), bobsCode) << "kept until it is typed again";
    EXPECT_EQ(Stored(kDingtalkSecret.section, kDingtalkSecret.key), servicesSecret);
}
