// The database dialog's connect worker against a real PostgreSQL server through ODBC.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <optional>

#include "config/SecretText.h"
#include "config/SettingsFile.h"
#include "db/DataModule.h"
#include "db/ProfileDatabase.h"
#include "support/PgFixture.h"
#include "ui/dbcfg/TFrm_Srv_DBCfg.h"
#include "ui/support/UiHarness.h"

namespace {

// Each test gets a fresh harness and its own system database, seeded with one account set and one
// customer. A login proven by reading those rows back must have reached this database and not
// merely opened a socket.
class DbConnectTest : public PgTest {
protected:
    void SetUp() override {
        PgTest::SetUp();
        // GTEST_SKIP and a failed ASSERT in the base leave only the base's SetUp, so without this
        // check the code below would run with no server behind it.
        if (IsSkipped() || HasFailure()) return;
        h.setup.odbcDriver = QStringLiteral("PostgreSQL Unicode");
        systemDb = CreateSystemDb(
            {{.sysinfoid = 3, .accountname = QStringLiteral("总公司账套"), .databasename = QStringLiteral("acct3")}},
            {QStringLiteral("测试客户")});
    }

    // The product box is left alone. Choosing a product overwrites the database name, so a test
    // that wants one must choose it before calling this.
    void Type(TFrm_Srv_DBCfg& dialog, const QString& password) {
        dialog.ServerBox()->setEditText(Pg().Server());
        dialog.DatabaseBox()->setText(systemDb);
        dialog.UserBox()->setText(Pg().user);
        dialog.PasswordBox()->setText(password);
    }

    // False means the worker was still running after 30 seconds. True says only that the attempt
    // ended, not that it succeeded.
    bool Finish(TFrm_Srv_DBCfg& dialog) {
        return WaitFor([&] { return !dialog.IsConnecting(); }, 30000);
    }

    // This read gives back the password in plain form, so it cannot show how the file holds it;
    // StoredPassword() does that.
    std::optional<SavedConnection> Saved() {
        return ReadSavedConnection(h.dataModule.Get()->Pool(), h.values.profileDefName, h.log);
    }

    // The stored PWD as it lies in the file.
    QString StoredPassword() {
        // A named connection keeps this read apart from Qt's default connection.
        const QString name = QStringLiteral("raw_profile");
        QString stored;
        {
            // The handle and the query must go out of scope before removeDatabase(), or Qt warns
            // that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(h.Path(QStringLiteral("srvdbcfg.db")));
            if (db.open()) {
                QSqlQuery q(db);
                // A failed open, a failed query or an empty table all leave the result empty.
                if (q.exec(QStringLiteral("select PWD from DBConfig")) && q.next()) stored = q.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return stored;
    }

    UiHarness h;
    QString systemDb;
};

}  // namespace

// Startup mode tries the saved login as soon as the dialog shows. That first attempt must end
// before anything is typed, and its message accounts for the single entry still expected after the
// successful login.
TEST_F(DbConnectTest, TypedLoginConnectsSavesAndPublishes) {
    TFrm_Srv_DBCfg dialog(h.services, nullptr);
    dialog.SetMode(TFrm_Srv_DBCfg::kStartupMode);
    dialog.show();
    ASSERT_TRUE(Finish(dialog));
    ASSERT_EQ(h.info.infos, QStringList{QStringLiteral("连接数据库失败！")}) << "nothing saved yet";

    dialog.ProductBox()->setCurrentIndex(6);  // 云杉七号10.2
    Type(dialog, Pg().password);
    QTest::mouseClick(dialog.ConnectButton(), Qt::LeftButton);
    ASSERT_TRUE(Finish(dialog));
    // The end of the worker and the closing of the dialog are waited for separately, as the first
    // does not prove the second.
    ASSERT_TRUE(WaitFor([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(h.info.infos.size(), 1) << h.info.infos.join(u'|').toStdString();

    EXPECT_TRUE(h.values.databaseReady);
    EXPECT_EQ(h.values.db.server, Pg().Server());
    EXPECT_EQ(h.values.db.database, systemDb);
    EXPECT_EQ(h.values.db.user, Pg().user);
    EXPECT_EQ(h.values.db.password, Pg().password);
    // Index 6 of the product list carries code 102, which is stored as the number and published as
    // the text "10.2".
    EXPECT_EQ(ReadSoftId(h.values.programFolder), 102);
    EXPECT_EQ(h.values.productCodeText, QStringLiteral("10.2"));
    EXPECT_EQ(h.values.accountSets.names, QStringList{QStringLiteral("总公司账套")}) << "LoadProfile ran";
    EXPECT_EQ(h.values.customerName, QStringLiteral("测试客户"));
    EXPECT_FALSE(h.values.startupDialog);

    const std::optional<SavedConnection> saved = Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->server, Pg().Server());
    EXPECT_EQ(saved->database, systemDb);
    EXPECT_EQ(saved->user, Pg().user);
    EXPECT_EQ(saved->password, Pg().password);
    EXPECT_TRUE(IsProtectedSecret(StoredPassword())) << "the password is never stored in the clear";
}

TEST_F(DbConnectTest, WrongPasswordShowsTheServerMessageAndChangesNothing) {
    TFrm_Srv_DBCfg dialog(h.services, nullptr);
    // This mode starts no attempt on showing, so the one message counted below comes from the
    // click.
    dialog.SetMode(TFrm_Srv_DBCfg::kReconfigurationMode);
    dialog.show();
    Type(dialog, QStringLiteral("wrong-password"));
    QTest::mouseClick(dialog.ConnectButton(), Qt::LeftButton);
    ASSERT_TRUE(Finish(dialog));
    ASSERT_EQ(h.info.infos.size(), 1);
    EXPECT_TRUE(h.info.infos[0].startsWith(QStringLiteral("连接数据库失败！详细信息：")))
        << h.info.infos[0].toStdString();
    // Being longer than the fixed prefix proves that some detail from the failure follows it.
    EXPECT_GT(h.info.infos[0].size(), QStringLiteral("连接数据库失败！详细信息：").size());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(h.values.databaseReady);
    EXPECT_EQ(h.values.db.server, QStringLiteral(".")) << "a failed attempt leaves the settings alone";
    EXPECT_FALSE(Saved()) << "nothing saved";
    // No code was ever written to this folder, and that reads back as -1.
    EXPECT_EQ(ReadSoftId(h.values.programFolder), -1);
}

TEST_F(DbConnectTest, SavedLoginClosesTheStartupDialogByItself) {
    // The saved row must exist before the dialog shows, because the startup attempt reads it then;
    // the pool is available only once the data module is created.
    h.dataModule.Create();
    SaveConnection(h.dataModule.Get()->Pool(), h.values.profileDefName,
                   {Pg().Server(), systemDb, Pg().user, Pg().password});
    TFrm_Srv_DBCfg dialog(h.services, nullptr);
    dialog.SetMode(TFrm_Srv_DBCfg::kStartupMode);
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return !dialog.isVisible(); }, 30000));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(h.info.infos.isEmpty()) << h.info.infos.join(u'|').toStdString();
    EXPECT_TRUE(h.values.databaseReady);
    // With no product selected the login is stored under 51, the first code in the product list.
    EXPECT_EQ(ReadSoftId(h.values.programFolder), 51) << "no product chosen";
    EXPECT_EQ(h.values.productCodeText, QStringLiteral("5.1"));
}

TEST_F(DbConnectTest, ChangedPasswordIsCorrectedByHandAndOverwritesTheSavedRow) {
    h.dataModule.Create();
    SaveConnection(h.dataModule.Get()->Pool(), h.values.profileDefName,
                   {Pg().Server(), systemDb, Pg().user, QStringLiteral("old-password")});
    TFrm_Srv_DBCfg dialog(h.services, nullptr);
    dialog.SetMode(TFrm_Srv_DBCfg::kStartupMode);
    dialog.show();
    ASSERT_TRUE(Finish(dialog));
    // The one message is from the startup attempt with the outdated password; the count staying at
    // 1 later shows that the second attempt was silent.
    ASSERT_EQ(h.info.infos.size(), 1);
    EXPECT_EQ(dialog.PasswordBox()->text(), QStringLiteral("old-password")) << "the saved login was put in the boxes";

    // The second attempt keeps what the user typed; the saved row is not loaded again.
    dialog.PasswordBox()->setText(Pg().password);
    QTest::mouseClick(dialog.ConnectButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !dialog.isVisible(); }, 30000));
    EXPECT_EQ(h.info.infos.size(), 1);
    const std::optional<SavedConnection> saved = Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->password, Pg().password);
}
