/*
 * Checks the decision whether the service may start with given settings and a given set of built
 * store drivers. Two builders supply complete settings, and each table row spoils or changes a
 * little of them, so a wrong answer points at one rule. CheckStart reports a usable flag,
 * reminders for the list and one text per enabled store that has no driver; the last two tests
 * cover those texts.
 */
#include <gtest/gtest.h>

#include <functional>

#include "service/StartCheck.h"
#include "support/QtPrinters.h"

namespace {

// The starting point of most rows: a backup to FTP with everything it needs. Fields not set here,
// such as the port and M_flag0, keep their defaults, so a changed default can turn these rows
// over.
ServiceSettings FtpOnly() {
    ServiceSettings s;
    s.Bak_path = QStringLiteral("/srv/pic/");
    s.ftp.F_flag = 1;
    s.ftp.F_host = QStringLiteral("127.0.0.1");
    s.ftp.F_username = QStringLiteral("u");
    s.ftp.F_password = QStringLiteral("p");
    s.ftp.F_folder = QStringLiteral("pic");
    return s;
}

// Built on top of FtpOnly, so FTP stays enabled and a field added there is carried along.
ServiceSettings AllStores() {
    ServiceSettings s = FtpOnly();
    s.baidu.B_N_flag = 1;
    s.baidu.B_N_code = QStringLiteral("code");
    s.dingtalk.D_flag = 1;
    s.dingtalk.D_clientid = QStringLiteral("id");
    s.dingtalk.D_clientsecret = QStringLiteral("secret");
    s.dingtalk.D_userid = QStringLiteral("user");
    s.dingtalk.D_spacename = QStringLiteral("space");
    s.dingtalk.D_folder = QStringLiteral("folder");
    return s;
}

// Driver flags in the order Baidu, FTP, DingTalk.
constexpr std::array<bool, 3> kAllBuilt{true, true, true};
constexpr std::array<bool, 3> kFtpOnlyBuilt{false, true, false};

// settings is a function so that a row can hold a plain builder, a lambda or the result of with;
// it runs only when the loop reaches the row.
struct Case {
    const char* name;
    std::function<ServiceSettings()> settings;
    std::array<bool, 3> built;
    bool usable;
};

TEST(StartCheck, Table) {
    // Returns a builder that makes fresh base settings and then applies the change. Both are
    // captured by value because the builder is called after with has returned.
    auto with = [](std::function<void(ServiceSettings&)> change, ServiceSettings (*base)() = FtpOnly) {
        return [change, base] {
            ServiceSettings s = base();
            change(s);
            return s;
        };
    };
    // M_flag0 = 0 means restore, which needs Restore_path instead of Bak_path. M_flag1 = 1 needs
    // Restore_path even during a backup. A store counts as chosen only when its flag is exactly 1,
    // so 2 leaves no store at all.
    const Case cases[] = {
        {"ftp backup", FtpOnly, kFtpOnlyBuilt, true},
        {"all three stores", AllStores, kAllBuilt, true},
        {"defaults: no store", [] { return ServiceSettings{}; }, kAllBuilt, false},
        {"backup without Bak_path", with([](auto& s) { s.Bak_path.clear(); }), kAllBuilt, false},
        {"restore by M_flag0 needs no backup folder", with([](auto& s) {
             s.M_flag0 = 0;
             s.Bak_path.clear();
             s.Restore_path = QStringLiteral("/r/");
         }),
         kAllBuilt, true},
        {"restore without Restore_path", with([](auto& s) { s.M_flag0 = 0; }), kAllBuilt, false},
        {"M_flag1 without Restore_path", with([](auto& s) { s.M_flag1 = 1; }), kAllBuilt, false},
        {"M_flag1 with Restore_path", with([](auto& s) {
             s.M_flag1 = 1;
             s.Restore_path = QStringLiteral("/r/");
         }),
         kAllBuilt, true},
        {"ftp without password", with([](auto& s) { s.ftp.F_password.clear(); }), kAllBuilt, false},
        {"ftp port 0", with([](auto& s) { s.ftp.F_port = 0; }), kAllBuilt, false},
        {"ftp folder missing", with([](auto& s) { s.ftp.F_folder.clear(); }), kAllBuilt, false},
        {"flag 2 chooses no store", with([](auto& s) { s.ftp.F_flag = 2; }), kFtpOnlyBuilt, false},
        {"baidu without code", with([](auto& s) { s.baidu.B_N_code.clear(); }, AllStores), kAllBuilt, false},
        {"dingtalk without space", with([](auto& s) { s.dingtalk.D_spacename.clear(); }, AllStores), kAllBuilt, false},
        {"baidu enabled, no driver", with([](auto& s) {
             s.baidu.B_N_flag = 1;
             s.baidu.B_N_code = QStringLiteral("c");
         }),
         kFtpOnlyBuilt, false},
        {"dingtalk enabled, no driver", AllStores, {true, true, false}, false},
        {"ftp enabled, no driver", FtpOnly, {true, false, true}, false},
        {"disabled store without driver is fine",
         with(
             [](auto& s) {
                 // The account fields stay filled in; only the flags decide that these stores need
                 // no driver.
                 s.baidu.B_N_flag = 0;
                 s.dingtalk.D_flag = 0;
             },
             AllStores),
         kFtpOnlyBuilt, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckStart(c.settings(), c.built).usable, c.usable) << c.name;
    }
}

TEST(StartCheck, AnEmptyRestoreFolderIsNamedInTheList) {
    ServiceSettings restore = FtpOnly();
    restore.M_flag0 = 0;
    // Bak_path is still set, but it does not stand in for the missing restore folder.
    EXPECT_EQ(CheckStart(restore, kAllBuilt).reminders, QStringList{kNoRestoreFolderText});
    restore.Restore_path = QStringLiteral("/r/");
    EXPECT_TRUE(CheckStart(restore, kAllBuilt).reminders.isEmpty());
    // A backup has no use for the restore folder, so its being empty brings no reminder.
    EXPECT_TRUE(CheckStart(FtpOnly(), kAllBuilt).reminders.isEmpty());
}

TEST(StartCheck, NamesEveryEnabledStoreWithoutDriver) {
    // The settings are complete, so the missing drivers alone make the result unusable. Both
    // stores are reported, Baidu before DingTalk, rather than only the first.
    const StartCheckResult result = CheckStart(AllStores(), kFtpOnlyBuilt);
    EXPECT_FALSE(result.usable);
    EXPECT_EQ(result.missingDrivers,
              (QStringList{QStringLiteral("本程序尚未提供百度网盘存储，请在图文配置中关闭该存储。"),
                           QStringLiteral("本程序尚未提供钉盘存储，请在图文配置中关闭该存储。")}));
    EXPECT_TRUE(CheckStart(FtpOnly(), kFtpOnlyBuilt).missingDrivers.isEmpty());
}

}  // namespace
