/*
 * Checks the database dialog and its helper functions without a real database server. The plain
 * tests cover the product list, the failure texts and the connection parameters, which are pure
 * input and output. The fixture tests build a dialog over a harness, set its mode, show it and
 * then drive its boxes by code, keys or mouse, reading the outcome from the harness's recorded
 * messages and values. Settings and stored codes have to be in place before the dialog is built,
 * and a started attempt has to end before its results are read. Two tests run the whole login path
 * through FreeTDS against a local server that refuses logins.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

#include "base/AppError.h"
#include "config/SettingsFile.h"
#include "db/DataModule.h"
#include "db/DbLoginRefusal.h"
#include "db/DbLoginSteps.h"
#include "db/ProfileDatabase.h"
#include "support/TdsLoginRefuserFixture.h"
#include "ui/dbcfg/ProductList.h"
#include "ui/dbcfg/TFrm_Srv_DBCfg.h"
#include "ui/support/UiHarness.h"

namespace {

class DbDialogTest : public ::testing::Test {
protected:
    // The mode has to be set before showing, since showing is what starts the startup attempt.
    // Waiting for exposure matters to the tests that check focus or window position. A failed
    // ASSERT here leaves only this helper, so the calling test carries on with the failure
    // recorded.
    void Show(TFrm_Srv_DBCfg& dialog, int mode) {
        dialog.SetMode(mode);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    // Gives the attempt 30 seconds and returns false if it is still running; messages and values
    // are checked only after this.
    bool WaitForWorker(TFrm_Srv_DBCfg& dialog) {
        return WaitFor([&] { return !dialog.IsConnecting(); }, 30000);
    }
    UiHarness h;
};

// Delivers the event directly and synchronously, so its effect is visible on return. The global
// position is worked out from where the target is now, which means a window moved by one event
// shifts the global position of the next.
void SendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    const QPointF global = target->mapToGlobal(QPointF(local));
    // Qt reports no button as the cause of a move; a held button shows only in the buttons
    // argument. On release the caller passes NoButton there, because the released button no longer
    // counts as held.
    QMouseEvent event(type, QPointF(local), global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

TEST(ProductList, CodesDatabaseNamesAndCodeTexts) {
    QStringList names;
    QList<int> codes;
    for (const Product& p : ProductList::All()) {
        names << p.name;
        codes << p.code;
    }
    // The order matters as much as the values: positions in this list are the indexes of the
    // product box, so 102 at position 6 is what setCurrentIndex(6) selects in the dialog tests.
    EXPECT_EQ(codes, (QList<int>{51, 64, 65, 71, 92, 94, 102, 122, 132, 162, 262, 272}));
    EXPECT_EQ(names.first(), QStringLiteral("云杉一号5.1"));
    EXPECT_EQ(names.at(6), QStringLiteral("云杉七号10.2"));
    EXPECT_EQ(names.last(), QStringLiteral("云杉十二号27.2"));
    EXPECT_EQ(ProductList::DefaultSystemDatabase(51), QStringLiteral("KIV51_System"));
    // The last digit of the code goes behind the point: 51 gives "5.1" and 272 gives "27.2".
    for (auto [code, text] : {std::pair{51, "5.1"}, {102, "10.2"}, {272, "27.2"}, {64, "6.4"}}) {
        EXPECT_EQ(ProductList::CodeText(code), QString::fromUtf8(text));
    }
    // 272 is the last of twelve codes, hence 11; 77 is in no entry and gives -1, which a combo box
    // takes as no selection.
    EXPECT_EQ(ProductList::IndexOfCode(272), 11);
    EXPECT_EQ(ProductList::IndexOfCode(77), -1);
}

// The password prompt comes from the error's type alone (a cancelled attempt likewise:
// StartupWithoutASavedLogin... below); any other failure shows its text, even one that reads
// like a refused login.
TEST(DbConnectFailureText, ARefusedLoginByItsTypeAndEveryOtherErrorWithItsText) {
    const QString detail = QStringLiteral("连接数据库失败！详细信息：");
    // The server's own words are dropped here and the fixed prompt stands alone.
    EXPECT_EQ(DbLoginFailureText(DbLoginRefused(QStringLiteral("Login failed for user 'sa'."))),
              QStringLiteral("数据库登陆密码错误，请重新输入！"));
    // This text says in Chinese that the login failed, yet as a plain AppError it keeps the detail
    // form, because the wording is not what decides.
    const QString chinese = QStringLiteral("[Microsoft][ODBC SQL Server Driver][SQL Server]用户 'sa' 登录失败。");
    EXPECT_EQ(DbLoginFailureText(AppError(chinese)), detail + chinese);
    EXPECT_EQ(DbLoginFailureText(AppError(QStringLiteral("could not connect to server"))),
              detail + QStringLiteral("could not connect to server"));
    // An exception from outside the application's own error types is accepted too, with its what()
    // text as the detail.
    EXPECT_EQ(DbLoginFailureText(std::runtime_error("bad_alloc")), detail + QStringLiteral("bad_alloc"));
}

// A failure over the line's encryption says what to set in setup.ini; other failures do not.
TEST(DbConnectFailureText, EncryptionFailuresSayWhatToSet) {
    const QString trust = QStringLiteral("TrustServerCertificate=yes");
    const QString plain = QStringLiteral("Encrypt=no");
    // Each message is paired with the setting its text must recommend. An unverified certificate,
    // in English or Chinese, calls for trusting it. FreeTDS's "connection failed" after "Unable to
    // connect to data source" calls for turning encryption off. "Unavailable or does not exist" is
    // an ordinary network failure, so its key is empty and setup.ini must not be mentioned.
    const std::pair<const char*, QString> cases[] = {
        {"[Microsoft][ODBC Driver 18 for SQL Server]SSL Provider: [error:0A000086:SSL routines::certificate verify "
         "failed:self-signed certificate]",
         trust},
        {"[Microsoft][ODBC Driver 18 for SQL Server]SSL 提供程序: 证书链是由不受信任的颁发机构颁发的。", trust},
        {"[FreeTDS][SQL Server]Unable to connect to data source [FreeTDS][SQL Server]Adaptive Server connection failed",
         plain},
        {"[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist", QString()},
    };
    for (const auto& [message, key] : cases) {
        const QString text = DbLoginFailureText(AppError(QString::fromUtf8(message)));
        // Advice is only added behind the original message, which has to follow the prefix
        // unchanged.
        EXPECT_TRUE(text.startsWith(QStringLiteral("连接数据库失败！详细信息：") + QString::fromUtf8(message)))
            << message;
        if (key.isEmpty()) {
            EXPECT_FALSE(text.contains(QStringLiteral("setup.ini"))) << message;
        } else {
            EXPECT_TRUE(text.contains(QStringLiteral("[Db] 中设置 ") + key)) << text.toStdString();
        }
    }
}

// The parameters are a list with one key=value per entry, so the password "p;w}d" stays as typed,
// with no quoting, although it holds a semicolon and a brace. The product code 51 does not appear
// in the result.
TEST(DbConnectTestParams, UseTheTypedLoginAndNoSystemLogin) {
    const QStringList params = TestConnectionParams({QStringLiteral("db1,1433"), QStringLiteral("KIV51_System"),
                                                     QStringLiteral("sa"), QStringLiteral("p;w}d"), 51});
    EXPECT_EQ(params, (QStringList{QStringLiteral("DriverID=MSSQL"), QStringLiteral("Server=db1,1433"),
                                   QStringLiteral("Database=KIV51_System"), QStringLiteral("User_Name=sa"),
                                   QStringLiteral("Password=p;w}d"), QStringLiteral("CharacterSet=UTF8")}));
}

TEST_F(DbDialogTest, StoredSoftIdSelectsItsProductAndDatabaseHint) {
    struct Case {
        int softId;  // -2: key absent
        int index;
        QString hint;
    };
    // Only a code from the product list selects an entry and sets the hint: 102 gives index 6 and
    // KIV102_System. An absent key, a stored -1 and the unknown 77 all leave the box unselected
    // and the hint empty.
    const QList<Case> cases{{-2, -1, QString()},
                            {102, 6, QStringLiteral("*默认为KIV102_System")},
                            {77, -1, QString()},
                            {-1, -1, QString()}};
    for (const Case& c : cases) {
        // A harness of its own for each case keeps a code written by one from being read by the
        // next.
        UiHarness local;
        // The code is stored before the dialog is built, so that the dialog can find it.
        if (c.softId != -2) WriteSoftId(local.values.programFolder, c.softId);
        TFrm_Srv_DBCfg dialog(local.services, nullptr);
        Show(dialog, TFrm_Srv_DBCfg::kReconfigurationMode);
        EXPECT_EQ(dialog.ProductBox()->count(), 12);
        EXPECT_EQ(dialog.ProductBox()->currentIndex(), c.index) << c.softId;
        EXPECT_EQ(dialog.DatabaseBox()->placeholderText(), c.hint) << c.softId;
        EXPECT_EQ(dialog.DatabaseBox()->toolTip(), c.hint) << c.softId;
        EXPECT_TRUE(dialog.DatabaseBox()->text().isEmpty()) << "showing does not fill the name";
    }
}

TEST_F(DbDialogTest, ChoosingAProductReplacesTheDatabaseName) {
    TFrm_Srv_DBCfg dialog(h.services, nullptr);
    Show(dialog, TFrm_Srv_DBCfg::kReconfigurationMode);
    dialog.DatabaseBox()->setText(QStringLiteral("MyOwnDb"));
    // The change of index alone triggers the replacement, and it does not spare a name the user
    // typed. This differs from showing the dialog with a stored code, which sets the hint only.
    dialog.ProductBox()->setCurrentIndex(6);
    EXPECT_EQ(dialog.DatabaseBox()->text(), QStringLiteral("KIV102_System"));
    EXPECT_EQ(dialog.DatabaseBox()->placeholderText(), QStringLiteral("*默认为KIV102_System"));
    EXPECT_EQ(dialog.DatabaseBox()->toolTip(), QStringLiteral("*默认为KIV102_System"));
    EXPECT_EQ(QApplication::focusWidget(), dialog.DatabaseBox());
    // The cursor stands behind the last character, here position 13, so typing continues the name.
    EXPECT_EQ(dialog.DatabaseBox()->cursorPosition(), QStringLiteral("KIV102_System").size());
}

TEST_F(DbDialogTest, ReconfigurationShowsTheCurrentSettingsAndTriesNothing) {
    // The settings are filled before the dialog exists; all four must then turn up in its boxes.
    h.values.db = {QStringLiteral("srv\\inst"), QStringLiteral("KIV64_System"), QStringLiteral("admin"),
                   QStringLiteral("secret")};
    TFrm_Srv_DBCfg dialog(h.services, nullptr);
    Show(dialog, TFrm_Srv_DBCfg::kReconfigurationMode);
    EXPECT_EQ(dialog.ServerBox()->currentText(), QStringLiteral("srv\\inst"));
    EXPECT_EQ(dialog.DatabaseBox()->text(), QStringLiteral("KIV64_System"));
    EXPECT_EQ(dialog.UserBox()->text(), QStringLiteral("admin"));
    EXPECT_EQ(dialog.PasswordBox()->text(), QStringLiteral("secret"));
    EXPECT_EQ(dialog.VersionLabel()->text(), QStringLiteral("V1.5(Build2026061501)通用版[A1-S1]Windows64位"));
    EXPECT_FALSE(dialog.IsConnecting());
    // Reconfiguration takes its values from memory, so no profile database has been opened by this
    // point.
    EXPECT_FALSE(h.dataModule.Created());
    EXPECT_TRUE(h.info.infos.isEmpty());
}

TEST_F(DbDialogTest, EmptyBoxesAreRefusedFirstToLast) {
    TFrm_Srv_DBCfg dialog(h.services, nullptr);
    Show(dialog, TFrm_Srv_DBCfg::kReconfigurationMode);
    // Cleared after showing, so the boxes set below are the only source of a login.
    h.values.db = {};
    struct Case {
        QString server, database, user, message;
        QWidget* focus;
    };
    // Each row leaves out one box further down. The second also lacks the user name, which shows
    // that only the first missing value is reported and focused.
    const QList<Case> cases{{QString(), QStringLiteral("d"), QStringLiteral("u"),
                             QStringLiteral("服务器不能为空，请重新输入！"), dialog.ServerBox()},
                            {QStringLiteral("s"), QString(), QString(),
                             QStringLiteral("数据库名不能为空，请重新输入！"), dialog.DatabaseBox()},
                            {QStringLiteral("s"), QStringLiteral("d"), QString(),
                             QStringLiteral("用户名不能为空，请重新输入！"), dialog.UserBox()}};
    for (const Case& c : cases) {
        // Messages pile up across clicks, so without clearing the second row would find two.
        h.info.infos.clear();
        dialog.ServerBox()->setEditText(c.server);
        dialog.DatabaseBox()->setText(c.database);
        dialog.UserBox()->setText(c.user);
        QTest::mouseClick(dialog.ConnectButton(), Qt::LeftButton);
        EXPECT_EQ(h.info.infos, QStringList{c.message});
        QWidget* focus = QApplication::focusWidget();
        // The server box is an editable combo box, where the focus can sit in its inner line edit;
        // a child of the expected widget therefore counts as well.
        EXPECT_TRUE(focus == c.focus || c.focus->isAncestorOf(focus)) << c.message.toStdString();
        // The refusal comes before any worker is started.
        EXPECT_FALSE(dialog.IsConnecting());
    }
}

TEST_F(DbDialogTest, StartupWithoutASavedLoginFailsShortAndWaitsForTheUser) {
    TFrm_Srv_DBCfg dialog(h.services, nullptr);
    Show(dialog, TFrm_Srv_DBCfg::kStartupMode);
    ASSERT_TRUE(WaitForWorker(dialog));
    // With no saved login there is no server error to quote, so the message is the short one
    // without a detail part.
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("连接数据库失败！")});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.ServerBox()->currentText().isEmpty());
    EXPECT_TRUE(dialog.DatabaseBox()->text().isEmpty());
    // The startup attempt has to open the profile database to look for a saved login, unlike
    // reconfiguration mode.
    EXPECT_TRUE(h.dataModule.Created());
    EXPECT_FALSE(h.values.databaseReady);
    EXPECT_EQ(h.wait.Shield(), nullptr) << "the overlay is gone again";
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == dialog.ServerBox() || dialog.ServerBox()->isAncestorOf(focus));
    SaveScreenshot(dialog, QStringLiteral("database_dialog.png"));
}

TEST_F(DbDialogTest, EnterMovesFromBoxToBox) {
    TFrm_Srv_DBCfg dialog(h.services, nullptr);
    Show(dialog, TFrm_Srv_DBCfg::kReconfigurationMode);
    // Keyboard focus is reported only for a widget in the active window.
    dialog.activateWindow();
    const QList<QWidget*> order{dialog.ServerBox(), dialog.ProductBox(),  dialog.DatabaseBox(),
                                dialog.UserBox(),   dialog.PasswordBox(), dialog.ConnectButton()};
    dialog.ServerBox()->setFocus();
    // Six widgets make five steps: the last press is made in the password box and lands on the
    // connect button without pressing it.
    for (int i = 0; i + 1 < order.size(); ++i) {
        // The key goes to whichever widget holds the focus, since for a combo box that may be its
        // inner editor.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == order[i + 1] || order[i + 1]->isAncestorOf(focus)) << "step " << i;
    }
    EXPECT_TRUE(dialog.isVisible()) << "Enter never closes the dialog";
}

// Enter (either key) on the focused connect button presses it; on the cancel button it does
// nothing, and it never presses the connect button from elsewhere.
TEST_F(DbDialogTest, EnterOnTheConnectButtonPressesIt) {
    TFrm_Srv_DBCfg dialog(h.services, nullptr);
    Show(dialog, TFrm_Srv_DBCfg::kReconfigurationMode);
    dialog.activateWindow();
    // An empty server name makes a press visible at once: the click is refused with a message and
    // no connection attempt begins.
    dialog.ServerBox()->setEditText(QString());
    // Qt tells the main Return key from the keypad's Enter, and both must act alike.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        h.info.infos.clear();
        // The cancel button is tried first with the messages cleared, so any message found there
        // would mean that Enter had reached the connect button.
        dialog.CancelButton()->setFocus();
        QTest::keyClick(dialog.CancelButton(), key);
        EXPECT_TRUE(h.info.infos.isEmpty()) << key;
        EXPECT_TRUE(dialog.isVisible()) << key;
        dialog.ConnectButton()->setFocus();
        QTest::keyClick(dialog.ConnectButton(), key);
        EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("服务器不能为空，请重新输入！")}) << key;
    }
}

TEST_F(DbDialogTest, DraggingByThePictureOrAFieldLabelMovesTheWindow) {
    TFrm_Srv_DBCfg dialog(h.services, nullptr);
    Show(dialog, TFrm_Srv_DBCfg::kReconfigurationMode);
    for (QWidget* handle : QList<QWidget*>{dialog.LeftPicture(), dialog.ServerLabel()}) {
        // Read anew for each handle, because the drag by the first one has already moved the
        // dialog.
        const QPoint before = dialog.pos();
        SendMouse(handle, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
        // From (5, 5) to (45, 25) is a shift of (40, 20), which the dialog's position must follow
        // exactly.
        SendMouse(handle, QEvent::MouseMove, QPoint(45, 25), Qt::LeftButton);
        // The release repeats the same local point, but its global position has moved along with
        // the window; it must not shift the dialog a second time.
        SendMouse(handle, QEvent::MouseButtonRelease, QPoint(45, 25), Qt::NoButton);
        EXPECT_EQ(dialog.pos(), before + QPoint(40, 20)) << handle->metaObject()->className();
    }
}

// An English-language SQL Server refusing the login, reached through the production driver:
// the dialog asks for the password again, keeps its boxes and saves nothing.
TEST_F(DbDialogTest, AnEnglishServersRefusedLoginAsksForThePasswordAgain) {
    TdsLoginRefuserFixture server;
    h.setup.odbcDriver = QStringLiteral("FreeTDS");
    h.setup.dbEncrypt = false;  // the stand-in cannot encrypt
    TFrm_Srv_DBCfg dialog(h.services, nullptr);
    Show(dialog, TFrm_Srv_DBCfg::kReconfigurationMode);
    // Copied before the attempt, to compare with the settings afterwards.
    const DatabaseSettings before = h.values.db;
    dialog.ServerBox()->setEditText(server.Server());
    dialog.DatabaseBox()->setText(QStringLiteral("KIV51_System"));
    dialog.UserBox()->setText(QStringLiteral("sa"));
    dialog.PasswordBox()->setText(QStringLiteral("wrong"));
    QTest::mouseClick(dialog.ConnectButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitForWorker(dialog));
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("数据库登陆密码错误，请重新输入！")});
    // Exactly one login reached the server, so the refusal was not followed by a silent retry.
    EXPECT_EQ(server.LoginCount(), 1);
    EXPECT_TRUE(dialog.isVisible());
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == dialog.ServerBox() || dialog.ServerBox()->isAncestorOf(focus));
    EXPECT_EQ(dialog.PasswordBox()->text(), QStringLiteral("wrong"));
    EXPECT_FALSE(h.values.databaseReady);
    EXPECT_EQ(h.values.db.server, before.server) << "a refused login leaves the settings alone";
    EXPECT_FALSE(ReadSavedConnection(h.dataModule.Get()->Pool(), h.values.profileDefName, h.log)) << "nothing saved";
}

// By default the dialog's test login asks for an encrypted line: a server that declines it
// never receives the typed password, and the message says which key lets such a server in.
TEST_F(DbDialogTest, AServerThatDeclinesEncryptionGetsNoPassword) {
    TdsLoginRefuserFixture server;
    // Only the driver is changed here; the encryption setting keeps its default, which is what
    // this test is about.
    h.setup.odbcDriver = QStringLiteral("FreeTDS");
    TFrm_Srv_DBCfg dialog(h.services, nullptr);
    Show(dialog, TFrm_Srv_DBCfg::kReconfigurationMode);
    dialog.ServerBox()->setEditText(server.Server());
    dialog.DatabaseBox()->setText(QStringLiteral("KIV51_System"));
    dialog.UserBox()->setText(QStringLiteral("sa"));
    dialog.PasswordBox()->setText(QStringLiteral("secret"));
    QTest::mouseClick(dialog.ConnectButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitForWorker(dialog));
    ASSERT_EQ(h.info.infos.size(), 1);
    EXPECT_TRUE(h.info.infos.first().contains(QStringLiteral("Encrypt=no"))) << h.info.infos.first().toStdString();
    // One connection with no login shows that the server was reached and the attempt ended before
    // any credentials were sent.
    EXPECT_EQ(server.ConnectionCount(), 1);
    EXPECT_EQ(server.LoginCount(), 0);
    EXPECT_FALSE(h.values.databaseReady);
}
