// The storage dialog: what it reads, its checks and where they send the focus, the port
// rule, the folder buttons, Save (also one that cannot write) and the links.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <thread>
#include <vector>

#include "config/SecretText.h"
#include "config/SettingsFile.h"
#include "config/StorageDialogRules.h"
#include "support/RecordingSink.h"
#include "support/SecretScopes.h"
#include "ui/filecfg/TFrm_Srv_FileCfg.h"
#include "ui/kit/GuiHandOver.h"
#include "ui/support/UiHarness.h"

namespace {

// Drives the storage dialog through its own widgets and checks what the user and the config file
// get to see. A test may first write settings, then calls Open, reaches widgets by object name
// through Get, presses buttons with Click and reads the file back through Config, past the dialog.
// A save that passes its checks runs as a job on a thread of its own and its outcome comes back as
// a message in h.info.infos, so tests wait for that message before they look at the file. A
// refused save is known by its message and by the thread list staying empty.
class FileCfgTest : public ::testing::Test {
public:
    // The default folders that the tests expect are made from these two values: "5.1" and the
    // customer name give "u_FileBackup/5.1/测试客户" in the FTP and netdisk fields.
    void SetUp() override {
        h.WriteSetupIni();
        h.values.productCodeText = QStringLiteral("5.1");
        h.values.customerName = QStringLiteral("测试客户");
    }

    void TearDown() override {
        // The order matters: the dialog goes first, then the hand-over closes, and only then are
        // the jobs joined. A job still waiting for the GUI thread would never end if this thread
        // were already blocked in join. The join itself cannot be left out, because destroying a
        // joinable std::thread terminates the program.
        dialog.reset();
        handOver.Close();
        for (std::thread& t : threads) t.join();
    }

    // Each job gets a new thread, kept in the list for TearDown to join. The service state is
    // passed as a function, so it is read when the dialog asks and not when it is built.
    DialogJobs Jobs() {
        return {handOver, [this](std::function<void()> job) { threads.emplace_back(std::move(job)); },
                [this] { return serviceRunning; }, sink};
    }

    TFrm_Srv_FileCfg& Open() {
        // In a test that calls Open repeatedly, the new dialog is built before the assignment
        // destroys the old one. Widget pointers taken from the old dialog are invalid afterwards.
        dialog = std::make_unique<TFrm_Srv_FileCfg>(h.services, Jobs(), nullptr);
        dialog->show();
        return *dialog;
    }

    // Needs an open dialog. A wrong name or a wrong widget type adds a failure and returns null; a
    // function with a return value cannot use ASSERT to leave the test, and callers use the result
    // directly.
    template <typename T = QLineEdit>
    T* Get(const char* name) {
        T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QString Config(const QString& section, const QString& key) {
        return ReadSettingText(h.values.programFolder, section, key, QStringLiteral("<none>"));
    }

    // A simulated mouse press, unlike QPushButton::click(), also moves the focus to the button,
    // which the focus checks after a refused save count on.
    void Click(const char* button) { QTest::mouseClick(Get<QPushButton>(button), Qt::LeftButton); }

    UiHarness h;
    GuiHandOver handOver;
    RecordingSink sink;
    // No test of this class changes it, so the dialog is told that the service is stopped.
    bool serviceRunning = false;
    std::vector<std::thread> threads;
    // Declared last and therefore destroyed first, before the harness, hand-over and sink it works
    // with.
    std::unique_ptr<TFrm_Srv_FileCfg> dialog;
};

}  // namespace

TEST_F(FileCfgTest, OpensWithTheFileValuesSecretsInClearAndDefaultsForEmptyFields) {
    const QString folder = h.values.programFolder;
    // Both mode flags are stored as 0, so neither radio button may be checked.
    WriteSettingInteger(folder, u"Mode_Cfg", u"M_flag0", 0);
    WriteSettingInteger(folder, u"Mode_Cfg", u"M_flag1", 0);
    WriteSettingText(folder, u"Path_Cfg", u"Restore_path", QStringLiteral("/data/恢复/"));
    WriteSecret(folder, u"Ftp_Cfg", u"F_password", QStringLiteral("ftp密码"));
    WriteSettingInteger(folder, u"Ftp_Cfg", u"F_port", 2121);
    WriteSecret(folder, u"Dingtalk_Cfg", u"D_clientsecret", QStringLiteral("s3cret"));
    Open();

    EXPECT_FALSE(Get<QRadioButton>("RadioButton1")->isChecked());
    EXPECT_FALSE(Get<QRadioButton>("RadioButton2")->isChecked());
    // No backup folder was stored, so the field falls back to the default for the product code,
    // while the stored restore folder below is shown as it is.
    EXPECT_EQ(Get("Edit_BakPath")->text(), StorageDialogRules::DefaultLocalFolder(QStringLiteral("5.1")));
    EXPECT_EQ(Get("Edit_RestorePath")->text(), QStringLiteral("/data/恢复/"));
    EXPECT_EQ(Get("Edit10")->text(), QStringLiteral("ftp密码"));
    // The field holds the secret in clear, as text() shows, but the screen displays it masked.
    EXPECT_EQ(Get("Edit10")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Get("Edit18")->text(), QStringLiteral("s3cret"));
    EXPECT_EQ(Get("Edit8")->text(), QStringLiteral("2121"));
    EXPECT_EQ(Get("Edit11")->text(), QStringLiteral("u_FileBackup/5.1/测试客户"));
    EXPECT_EQ(Get("Edit14")->text(), QStringLiteral("u_FileBackup/5.1/测试客户"));
    EXPECT_EQ(Get("Edit13")->text(), QString()) << "the DingTalk folder has no default";
    EXPECT_TRUE(Get("Edit_BakPath")->isReadOnly());
    EXPECT_EQ(dialog->Pages()->currentIndex(), TFrm_Srv_FileCfg::kBasicTab);
    EXPECT_FALSE(dialog->Pages()->isTabVisible(TFrm_Srv_FileCfg::kWeComTab));
    EXPECT_EQ(dialog->focusWidget(), Get("Edit_BakPath"));
    EXPECT_EQ(dialog->size(), QSize(394, 582));
}

// A secret saved by the service does not open in this window's scope: its field is empty and
// asks to be typed again, and a save that leaves it empty keeps what is stored.
TEST_F(FileCfgTest, ASecretThatDoesNotOpenHereAsksToBeTypedAgainAndIsKept) {
    const QString folder = h.values.programFolder;
    {
        // The inner block ends the service's scope before the next secret is written. The FTP
        // password thus belongs to the service, while the DingTalk secret belongs to this window
        // and shows that a secret which does open is still filled in.
        const ScopedServiceSecrets service(folder);
        WriteSecret(folder, u"Ftp_Cfg", u"F_password", QStringLiteral("ftp密码"));
    }
    WriteSecret(folder, u"Dingtalk_Cfg", u"D_clientsecret", QStringLiteral("s3cret"));
    // Taken in its stored form, so that the comparison after the save shows that the entry itself
    // was left alone.
    const QString storedPassword = Config(QStringLiteral("Ftp_Cfg"), QStringLiteral("F_password"));
    Open();
    EXPECT_EQ(Get("Edit10")->text(), QString());
    EXPECT_EQ(Get("Edit10")->placeholderText(), QStringLiteral("请重新输入"));
    EXPECT_EQ(Get("Edit18")->text(), QStringLiteral("s3cret"));
    EXPECT_NE(Get("Edit18")->placeholderText(), QStringLiteral("请重新输入"));

    // DingTalk is switched on and its empty fields are filled to get the save past the checks. Its
    // secret in Edit18 was already loaded, and the empty FTP password is no obstacle while the FTP
    // box is off.
    Get<QCheckBox>("CheckBox1")->setChecked(true);
    for (const char* edit : {"Edit12", "Edit15", "Edit16", "Edit13"}) Get(edit)->setText(QString::fromLatin1(edit));
    Click("B_Save");
    ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }));
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("设置成功！")});
    EXPECT_EQ(Config(QStringLiteral("Ftp_Cfg"), QStringLiteral("F_password")), storedPassword);
    EXPECT_EQ(Config(QStringLiteral("Dingtalk_Cfg"), QStringLiteral("D_flag")), QStringLiteral("1"));
}

// Windows keeps the business applications' drive; Linux proposes the folder a server keeps
// the data it serves in.
TEST_F(FileCfgTest, DefaultFolderOfTheSystem) {
#ifdef Q_OS_WIN
    // The product code is set directly behind the first folder's name, an empty code is simply
    // left out, and the path ends with a separator.
    EXPECT_EQ(StorageDialogRules::DefaultLocalFolder(QStringLiteral("5.1")),
              QStringLiteral("D:\\澄枫软件5.1\\服务器\\MyFile\\"));
    EXPECT_EQ(StorageDialogRules::DefaultLocalFolder(QString()), QStringLiteral("D:\\澄枫软件\\服务器\\MyFile\\"));
#else
    EXPECT_EQ(StorageDialogRules::DefaultLocalFolder(QStringLiteral("5.1")),
              QStringLiteral("/srv/澄枫软件5.1/服务器/MyFile/"));
    EXPECT_EQ(StorageDialogRules::DefaultLocalFolder(QString()), QStringLiteral("/srv/澄枫软件/服务器/MyFile/"));
#endif
}

TEST_F(FileCfgTest, PortRule) {
    // Empty text, words, negative numbers, 0 and 1 all give 21, and so does 99999999999, which
    // does not fit a 32-bit integer. 2 is the smallest value here that is kept. The result is
    // plain digits, so "0021" becomes "21".
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("0021"), QStringLiteral("21")},        {QStringLiteral("1"), QStringLiteral("21")},
        {QStringLiteral("0"), QStringLiteral("21")},           {QStringLiteral("-5"), QStringLiteral("21")},
        {QStringLiteral("abc"), QStringLiteral("21")},         {QStringLiteral(""), QStringLiteral("21")},
        {QStringLiteral("99999999999"), QStringLiteral("21")}, {QStringLiteral("2"), QStringLiteral("2")},
        {QStringLiteral("2121"), QStringLiteral("2121")}};
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(StorageDialogRules::NormalizePortText(typed), expected) << typed.toStdString();

    Open();
    Get("Edit8")->setText(QStringLiteral("0021"));
    // Sent directly, the event reaches the field without the window having to be active. sendEvent
    // does not take ownership, so an event on the stack is fine.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Get("Edit8"), &leave);
    EXPECT_EQ(Get("Edit8")->text(), QStringLiteral("21")) << "leaving the port field applies the rule";
}

TEST_F(FileCfgTest, SaveChecksInOrderWithTheirTabAndFocus) {
    struct Case {
        // Each row fills in just enough for the earlier checks to pass, so that the check it is
        // named after is the first to fail. The tab is the one showing after the refusal.
        const char* name;
        std::function<void(FileCfgTest&)> arrange;
        QString message;
        int tab;
        const char* focus;  // null: the focus stays on the button just clicked
    };
    // The returned step copies only the two pointers, which is enough for string literals because
    // they live as long as the program.
    const auto set = [](const char* edit, const char* text) {
        return [=](FileCfgTest& t) { t.Get(edit)->setText(QString::fromUtf8(text)); };
    };
    const auto check = [](const char* box) { return [=](FileCfgTest& t) { t.Get<QCheckBox>(box)->setChecked(true); }; };
    const auto all = [](std::initializer_list<std::function<void(FileCfgTest&)>> steps) {
        // The steps are copied into a vector because the array behind an initializer_list is gone
        // once the full expression ends, long before the returned function runs.
        std::vector<std::function<void(FileCfgTest&)>> list(steps);
        return [list](FileCfgTest& t) {
            for (const auto& step : list) step(t);
        };
    };
    // Selects restore mode, in which the restore folder is checked and two stores at once are
    // refused.
    const auto restore = [](FileCfgTest& t) { t.Get<QRadioButton>("RadioButton2")->setChecked(true); };
    // For example, "ftp password" sets host and user, so the save gets as far as the empty Edit10.
    // "ftp folder" must also empty Edit11, which opens with a default, whereas "dingtalk folder"
    // leaves Edit13 alone because that field opens empty.
    const QList<Case> cases{
        {"backup folder", set("Edit_BakPath", ""), QStringLiteral("备份目录不能为空，请重新输入！"), 0, "Edit_BakPath"},
        {"restore folder", all({restore, set("Edit_RestorePath", "")}),
         QStringLiteral("恢复目录不能为空，请重新输入！"), 0, "Edit_RestorePath"},
        {"restore from two stores", all({restore, check("CheckBox3"), check("CheckBox4")}),
         QStringLiteral("恢复图文时，只能选择百度网盘或ftp服务器其中一个进行恢复！"), 1, nullptr},
        {"code", check("CheckBox3"), QStringLiteral("授权码不能为空，请重新输入！"), 0, "Edit3"},
        {"netdisk folder", all({check("CheckBox3"), set("Edit3", "c"), set("Edit14", "")}),
         QStringLiteral("百度网盘存放目录不能为空，请重新输入！"), 0, "Edit14"},
        {"ftp host", check("CheckBox4"), QStringLiteral("ftp服务器不能为空，请重新输入！"), 0, "Edit5"},
        {"ftp user", all({check("CheckBox4"), set("Edit5", "h")}), QStringLiteral("用户名不能为空，请重新输入！"), 0,
         "Edit9"},
        {"ftp password", all({check("CheckBox4"), set("Edit5", "h"), set("Edit9", "u")}),
         QStringLiteral("密码不能为空，请重新输入！"), 0, "Edit10"},
        {"ftp folder",
         all({check("CheckBox4"), set("Edit5", "h"), set("Edit9", "u"), set("Edit10", "p"), set("Edit11", "")}),
         QStringLiteral("ftp存放目录不能为空，请重新输入！"), 0, "Edit11"},
        {"client id", check("CheckBox1"), QStringLiteral("Client ID不能为空，请重新输入！"), 1, "Edit12"},
        {"dingtalk folder",
         all({check("CheckBox1"), set("Edit12", "i"), set("Edit18", "s"), set("Edit15", "u"), set("Edit16", "n")}),
         QStringLiteral("钉盘存放目录不能为空，请重新输入！"), 1, "Edit13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages pile up in the harness; without clearing them the comparison with a single
        // message would fail from the second row on.
        h.info.infos.clear();
        // A new dialog for each row drops what the previous row typed, and since nothing was saved
        // each one opens with the same values.
        Open();
        dialog->Pages()->setCurrentIndex(1);  // a check without a tab leaves it here
        c.arrange(*this);
        Click("B_Save");
        EXPECT_EQ(h.info.infos, QStringList{c.message});
        EXPECT_EQ(dialog->Pages()->currentIndex(), c.tab);
        // focusWidget() names the child that last took the focus within the dialog, so the check
        // does not depend on the window being active. It is looked up as QWidget because the
        // target may be a line edit or a button.
        EXPECT_EQ(dialog->focusWidget(), Get<QWidget>(c.focus ? c.focus : "B_Save"));
        // Jobs are started only through Jobs(), which adds a thread for each, so an empty list
        // shows that no save job was started.
        EXPECT_TRUE(threads.empty()) << "nothing saved";
    }
    // Neither opening the dialog nor a refused save may create the config file.
    EXPECT_FALSE(QFile::exists(ConfigFilePath(h.values.programFolder)));
}

TEST_F(FileCfgTest, SaveWritesTheFieldsProtectsSecretsAndCloses) {
    const QString folder = h.values.programFolder;
    // Stored beforehand although the dialog has no field for it, to show that a save carries over
    // the keys it does not own.
    WriteSettingText(folder, u"Baidu_NetDisk_Cfg", u"B_N_access_token", QStringLiteral("learned"));
    Open();
    Get<QRadioButton>("RadioButton2")->setChecked(true);
    Get<QCheckBox>("CheckBox4")->setChecked(true);
    Get<QCheckBox>("CheckBox1")->setChecked(true);  // with one of the other two, a restore may save
    // Outside code page 936, and typed without the last separator, which the save adds.
    Get("Edit_RestorePath")->setText(QStringLiteral("/srv/恢复目录/한국어"));
    // The separator added at the end follows the path's own style and not the platform: this path
    // gets a backslash, the restore path above gets a slash.
    Get("Edit_BakPath")->setText(QStringLiteral("D:\\图文\\备份"));
    for (const char* edit : {"Edit5", "Edit9", "Edit12", "Edit15", "Edit16", "Edit13"})
        Get(edit)->setText(QString::fromLatin1(edit));
    Get("Edit10")->setText(QStringLiteral("ftp密码"));
    Get("Edit18")->setText(QStringLiteral("secret"));
    Get("Edit8")->setText(QStringLiteral("0021"));
    Click("B_Save");
    // The file is written on a job thread, so it may be read only after the message has reported
    // the end of the save.
    ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }));

    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("设置成功！")});
    // Changed() is 1 after a successful save and stays 0 when a save fails or the dialog is closed
    // with Escape.
    EXPECT_EQ(dialog->Changed(), 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Config(QStringLiteral("Mode_Cfg"), QStringLiteral("M_flag0")), QStringLiteral("0"));
    EXPECT_EQ(Config(QStringLiteral("Mode_Cfg"), QStringLiteral("M_flag1")), QStringLiteral("1"));
    EXPECT_EQ(Config(QStringLiteral("Path_Cfg"), QStringLiteral("Restore_path")),
              QStringLiteral("/srv/恢复目录/한국어/"));
    EXPECT_EQ(Config(QStringLiteral("Path_Cfg"), QStringLiteral("Bak_path")), QStringLiteral("D:\\图文\\备份\\"));
    EXPECT_EQ(Config(QStringLiteral("Ftp_Cfg"), QStringLiteral("F_port")), QStringLiteral("21"));
    EXPECT_EQ(Config(QStringLiteral("Dingtalk_Cfg"), QStringLiteral("D_flag")), QStringLiteral("1"));
    const QString storedPassword = Config(QStringLiteral("Ftp_Cfg"), QStringLiteral("F_password"));
    // Two halves of one check: the file must not hold the password in clear, and the stored text
    // must open again to exactly what was typed.
    EXPECT_TRUE(IsProtectedSecret(storedPassword)) << storedPassword.toStdString();
    EXPECT_EQ(UnprotectSecret(storedPassword, nullptr), QStringLiteral("ftp密码"));
    EXPECT_TRUE(IsProtectedSecret(Config(QStringLiteral("Dingtalk_Cfg"), QStringLiteral("D_clientsecret"))));
    EXPECT_EQ(Config(QStringLiteral("Baidu_NetDisk_Cfg"), QStringLiteral("B_N_access_token")),
              QStringLiteral("learned"))
        << "learned values are not the dialog's";
    EXPECT_EQ(h.wait.Shield(), nullptr) << "overlay removed";
}

// The timetable's tab shows the week it makes while the user types; Save refuses a text that
// does not parse, names the bad token and sends the focus there, and writes a good one.
TEST_F(FileCfgTest, BandwidthTimetableIsPreviewedAndCheckedOnSave) {
    const QString folder = h.values.programFolder;
    // The timetable is stored before the dialog opens, so the first preview comes from the file
    // and not from typing.
    WriteSettingText(folder, u"Transfer_Cfg", u"T_bandwidth_limit",
                     QStringLiteral("08:00,512 12:00,off 13:00,512 18:00,off"));
    Open();
    QLineEdit* edit = Get("Edit_Bandwidth");
    QLabel* preview = Get<QLabel>("LB_BandwidthPreview");
    EXPECT_EQ(edit->text(), QStringLiteral("08:00,512 12:00,off 13:00,512 18:00,off"));
    // An entry without a day applies to the whole week and holds until the next one. The hours
    // before 08:00 continue the "off" that began at 18:00 the evening before, and a single number
    // limits only the upload.
    EXPECT_EQ(preview->text(), QStringLiteral("周一至周日 00:00–08:00 不限速；08:00–12:00 上传 512 KiB/s；12:00–13:00 "
                                              "不限速；13:00–18:00 上传 512 KiB/s；18:00–24:00 不限速"));

    // An entry with a day holds across midnight until the next entry: Monday's 512 up and 2048
    // down last through Friday, and Saturday's pause runs on to Sunday 12:00. The week wraps
    // around, so Monday before 08:00 still has Sunday's "off".
    edit->setText(QStringLiteral("Mon-08:00,512:2048 Sat-00:00,pause Sun-12:00,off"));
    EXPECT_EQ(preview->text(), QStringLiteral("周一 00:00–08:00 不限速；08:00–24:00 上传 512 KiB/s，下载 2048 KiB/s\n"
                                              "周二至周五 00:00–24:00 上传 512 KiB/s，下载 2048 KiB/s\n"
                                              "周六 00:00–24:00 暂停传输\n"
                                              "周日 00:00–12:00 暂停传输；12:00–24:00 不限速"));

    // The first token is valid and the second is not, so the refusal has to name "18:00,fast"
    // alone. Preview and Save must show the same text.
    edit->setText(QStringLiteral("08:00,512 18:00,fast"));
    const QString refusal =
        QStringLiteral("限速时间表中的“18:00,fast”无效：值应为 KiB/s 的正整数（上传）、“上传:下载”、off 或 pause！");
    EXPECT_EQ(preview->text(), refusal);
    // Starts on another tab, so that the switch to the timetable's tab can only come from the
    // refused save.
    dialog->Pages()->setCurrentIndex(0);
    Click("B_Save");
    EXPECT_EQ(h.info.infos, QStringList{refusal});
    EXPECT_EQ(dialog->Pages()->currentIndex(), TFrm_Srv_FileCfg::kBandwidthTab);
    EXPECT_EQ(dialog->focusWidget(), edit);
    EXPECT_TRUE(threads.empty()) << "nothing saved";

    // Without this the wait below would be satisfied at once by the earlier refusal.
    h.info.infos.clear();
    // Spaces at both ends and repeated ones between entries are accepted, and the file gets the
    // entries separated by single spaces.
    edit->setText(QStringLiteral("  08:00,256   18:00,off "));
    Click("B_Save");
    ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }));
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("设置成功！")});
    EXPECT_EQ(Config(QStringLiteral("Transfer_Cfg"), QStringLiteral("T_bandwidth_limit")),
              QStringLiteral("08:00,256 18:00,off"));
}

TEST_F(FileCfgTest, SaveThatCannotWriteReportsAndStaysOpen) {
    // A folder in the file's place: it can be neither read for the rewrite nor replaced.
    ASSERT_TRUE(QDir().mkpath(ConfigFilePath(h.values.programFolder)));
    Open();
    // The fields are left as they opened; the default folders satisfy the checks, so the save gets
    // as far as writing.
    Click("B_Save");
    ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }));
    ASSERT_EQ(h.info.infos.size(), 1);
    EXPECT_TRUE(h.info.infos[0].startsWith(QStringLiteral("设置失败！详细信息："))) << h.info.infos[0].toStdString();
    EXPECT_GT(h.info.infos[0].size(), QStringLiteral("设置失败！详细信息：").size()) << "with the error text";
    // A failed save counts as no change and leaves the dialog open with the overlay removed, so
    // the user can try again with the fields still there.
    EXPECT_EQ(dialog->Changed(), 0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(h.wait.Shield(), nullptr);
}

TEST_F(FileCfgTest, FolderButtons) {
    Open();
    QString chosen;
    QStringList titles;
    // Takes the place of the system's folder dialog and records each title. It refers to locals of
    // this test, so it must not be called once the test body has ended.
    dialog->SetFolderChooser([&](QWidget*, const QString& title) {
        titles.append(title);
        return chosen;
    });
    dialog->Pages()->setCurrentIndex(1);
    // An empty answer stands for a cancelled choice: it brings a message and the first tab to the
    // front, but leaves the folder as it was.
    dialog->Edit_BakPathRightButtonClick();  // cancelled
    EXPECT_EQ(dialog->Pages()->currentIndex(), 0);
    // 501 characters are more than the dialog accepts, so this choice is refused with a message of
    // its own.
    chosen = QString(501, u'a');
    dialog->Edit_RestorePathRightButtonClick();
    // Native separators make the expected text right on each system: the save field must show this
    // path followed by QDir::separator().
    chosen = QDir::toNativeSeparators(QStringLiteral("/srv/图文"));
    dialog->Edit_RestorePathRightButtonClick();

    // Three titles but only two messages: the last choice is accepted silently.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("请选择备份目录："), QStringLiteral("请选择恢复目录："),
                                   QStringLiteral("请选择恢复目录：")}));
    EXPECT_EQ(h.info.infos, (QStringList{QStringLiteral("备份目录不能为空，请重新选择！"),
                                         QStringLiteral("恢复目录太长，请重新选择！")}));
    EXPECT_EQ(Get("Edit_BakPath")->text(), StorageDialogRules::DefaultLocalFolder(QStringLiteral("5.1")))
        << "unchanged";
    EXPECT_EQ(Get("Edit_RestorePath")->text(), chosen + QDir::separator());
    EXPECT_EQ(dialog->focusWidget(), Get("Edit_RestorePath"));
}

TEST_F(FileCfgTest, EnterChainsAndEscapeCloses) {
    Open();
    // Tab, field in which Return is pressed, and the widget that must have the focus afterwards.
    // The last field of a chain leads to the Save button.
    const QList<std::tuple<int, const char*, const char*>> chain{{0, "Edit3", "Edit14"},
                                                                 {0, "Edit14", "Edit5"},
                                                                 {0, "Edit11", "B_Save"},
                                                                 {1, "Edit12", "Edit18"},
                                                                 {1, "Edit13", "B_Save"}};
    for (const auto& [tab, from, to] : chain) {
        // The field's page has to be showing first, because Qt gives the focus only to visible
        // widgets.
        dialog->Pages()->setCurrentIndex(tab);
        QTest::keyClick(Get<QWidget>(from), Qt::Key_Return);
        EXPECT_EQ(dialog->focusWidget(), Get<QWidget>(to)) << from;
    }
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->Changed(), 0);
}

TEST_F(FileCfgTest, LinksOpenTheirAddresses) {
    // The help and web links are built on this address; the help link adds its own path to it.
    h.values.webAddress = QStringLiteral("https://www.example.test");
    Open();
    dialog->LB_AuthorizeClick();
    dialog->LB_FolderHelpClick();
    dialog->LB_WebClick();
    // ASSERT, because the lines below index the list and must not run on a shorter one.
    ASSERT_EQ(h.shell.opened.size(), 3);
    // Only the fixed part of the authorization address is compared, so the test does not depend on
    // its other parameters.
    EXPECT_TRUE(h.shell.opened[0].toString().contains(QStringLiteral("/oauth/2.0/authorize?response_type=code")));
    EXPECT_EQ(h.shell.opened[1].toString(), QStringLiteral("https://www.example.test/unews/uqa/199.html"));
    EXPECT_EQ(h.shell.opened[2].toString(), QStringLiteral("https://www.example.test"));
}

TEST_F(FileCfgTest, ScreenshotsOfBothTabs) {
    Open();
    dialog->Pages()->setCurrentIndex(0);
    // Checks only that a picture of each page is produced; its look is not compared.
    EXPECT_FALSE(SaveScreenshot(*dialog, QStringLiteral("filecfg_basic.png")).isEmpty());
    dialog->Pages()->setCurrentIndex(1);
    EXPECT_FALSE(SaveScreenshot(*dialog, QStringLiteral("filecfg_dingtalk.png")).isEmpty());
}

// A service works in a session of its own, where no drive the user mapped is there.
TEST_F(FileCfgTest, InTheServiceFormAFolderOnAMappedDriveIsProposedThroughItsShare) {
    // Stands in for the system's drive lookup: Z: is mapped to a share, and the empty answer for
    // other drives means that they are not mapped.
    h.system.driveConnection = [](const QString& drive) {
        return drive == QStringLiteral("Z:") ? QStringLiteral("\\\\nas\\pictures") : QString();
    };
    // The question comes only when the service is installed and the drive is mapped. Agreeing
    // replaces the drive by its share, so Z:\2026 is saved as \\nas\pictures\2026\, and declining
    // still saves the folder as typed, with the separator added.
    const struct {
        const char* name;
        bool service;
        bool agree;
        const char* folder;
        bool asked;
        const char* saved;
    } cases[] = {
        {"service form, agreed", true, true, "Z:\\2026", true, "\\\\nas\\pictures\\2026\\"},
        {"service form, declined", true, false, "Z:\\2026", true, "Z:\\2026\\"},
        {"service form, a disk of the machine", true, true, "D:\\2026", false, "D:\\2026\\"},
        {"desktop form", false, true, "Z:\\2026", false, "Z:\\2026\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture refers to the array element itself, which lives until the test ends, so the
        // function stays valid after its round.
        h.system.serviceInstalled = [&c] { return c.service; };
        h.info.answer = c.agree;
        h.info.questions.clear();
        h.info.infos.clear();
        Open();
        Get<QRadioButton>("RadioButton1")->setChecked(true);
        // The previous round's save is still in the config file, so the folder is typed anew
        // instead of relying on what the dialog opened with.
        Get("Edit_BakPath")->setText(QString::fromUtf8(c.folder));
        Click("B_Save");
        ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }));
        EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("设置成功！")});
        EXPECT_EQ(h.info.questions.size(), c.asked ? 1 : 0);
        // The question has to give the reason, that the service cannot see the drive. The size
        // check above does not stop the test, but first() is reached only in rows that expect a
        // question.
        if (c.asked) EXPECT_TRUE(h.info.questions.first().contains(QStringLiteral("服务看不到")));
        EXPECT_EQ(Config(QStringLiteral("Path_Cfg"), QStringLiteral("Bak_path")), QString::fromUtf8(c.saved));
    }
}
