// The database dialog opened from the main window, in both forms: the desktop form testing
// and saving the login itself, and the dialog of a window attached to the service, whose host
// reads, tests and saves the login in the service's own profile database over the real
// channel. The login is tested against a real PostgreSQL server.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <optional>

#include "app/ChannelHost.h"
#include "app/ChannelLoginRequests.h"
#include "channel/ChannelClient.h"
#include "config/SettingsFile.h"
#include "db/DataModule.h"
#include "db/ProfileDatabase.h"
#include "platform/database_defaults.h"
#include "support/ChannelPeers.h"
#include "support/PgFixture.h"
#include "support/QtPrinters.h"
#include "support/RecordingSink.h"
#include "ui/attached/AttachedDbLogins.h"
#include "ui/dbcfg/TFrm_Srv_DBCfg.h"
#include "ui/support/UiHarness.h"

namespace {

// InProcess is the desktop form, where the dialog does the work itself; Attached hands it to the
// service over the channel.
enum class Form { InProcess, Attached };

class DbDialogTestBase : public PgTest {
public:
    // SetUp relies on this, which works because the test object is fully constructed by then, so
    // the derived class's answer is used.
    virtual Form TheForm() const = 0;

    void SetUp() override {
        PgTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        // Both sides need the driver: the login is tested in the window's process setup in one
        // form and with the service's setup in the other.
        for (UiHarness* side : {&h, &service}) side->setup.odbcDriver = QStringLiteral("PostgreSQL Unicode");
        systemDb = CreateSystemDb(
            {{.sysinfoid = 3, .accountname = QStringLiteral("总公司账套"), .databasename = QStringLiteral("acct3")}});
        // A failed ASSERT in the helper leaves only the helper, but as the last step of SetUp it
        // still keeps the test body from running.
        if (Attached()) AttachToTheService();
    }

    // The service's host with the login requests over the service's own folder, and a
    // window's client attached to it.
    void AttachToTheService() {
        // The order follows the dependencies: the data module before the login requests that open
        // on it, those before the host serves them, and a listening host before the client starts.
        service.dataModule.Create();
        // The callback stands for the service being asked to log in; here it only counts.
        logins = std::make_unique<ChannelLoginRequests>(service.values, service.setup, service.log,
                                                        [this] { ++loginsAsked; });
        logins->Open(*service.dataModule.Get());
        host = std::make_unique<ChannelHost>(place.Address(), std::string(), [](const QString&) {});
        ASSERT_TRUE(host->Listening()) << host->Error().toStdString();
        host->ServeLogins(*logins);
        client = std::make_unique<ChannelClient>(ChannelClient::Options{place.Address(), {}, 50}, clientSink,
                                                 states.Listener());
        client->Start();
        // Opening the dialog before the client is attached would make its first read of the saved
        // login a matter of timing.
        ASSERT_TRUE(states.WaitForCount(ChannelState::Attached, 1));
    }

    void TearDown() override {
        // The dialog goes first because its login source refers to the client. The host is stopped
        // while the login requests it serves still exist, and it is null in the desktop form or
        // when SetUp ended early.
        dialog.reset();
        client.reset();
        if (host) host->Stop();
        PgTest::TearDown();
    }

    bool Attached() const { return TheForm() == Form::Attached; }
    // Where the login is kept: the service's folder, or the window's own in the desktop form.
    UiHarness& Keeper() { return Attached() ? service : h; }

    TFrm_Srv_DBCfg& Open() {
        dialog = std::make_unique<TFrm_Srv_DBCfg>(h.services, nullptr);
        dialog->SetMode(TFrm_Srv_DBCfg::kReconfigurationMode);
        // Set before showing, so that the dialog reads the saved login from the service. Without a
        // client it keeps to its own profile database.
        if (client) dialog->SetServiceLogins(std::make_shared<AttachedDbLogins>(*client));
        dialog->show();
        // An ASSERT cannot be used in a function that returns a value. In the attached form this
        // waits for the service's answer to the first read.
        EXPECT_TRUE(Finish());
        return *dialog;
    }

    bool Finish() {
        return WaitFor([&] { return !dialog->IsConnecting(); }, 30000);
    }

    // Any product must be chosen beforehand, as choosing one later would replace the database name
    // typed here.
    void TypeAndConnect(const QString& password) {
        dialog->ServerBox()->setEditText(Pg().Server());
        dialog->DatabaseBox()->setText(systemDb);
        dialog->UserBox()->setText(Pg().user);
        dialog->PasswordBox()->setText(password);
        QTest::mouseClick(dialog->ConnectButton(), Qt::LeftButton);
        ASSERT_TRUE(Finish());
    }

    std::optional<SavedConnection> Saved() {
        // In the desktop form the data module may not exist yet, which counts as nothing saved;
        // asking does not create it.
        if (!Keeper().dataModule.Created()) return std::nullopt;
        return ReadSavedConnection(Keeper().dataModule.Get()->Pool(), Keeper().values.profileDefName, Keeper().log);
    }

    UiHarness h;        // the window's
    UiHarness service;  // the service's folder and values (the attached form only)
    QString systemDb;
    std::unique_ptr<TFrm_Srv_DBCfg> dialog;
    ChannelPlace place;
    // Declared before the host, so it is destroyed after the host that uses it.
    std::unique_ptr<ChannelLoginRequests> logins;
    // Atomic, so a test can read the count whatever thread the callback runs on.
    std::atomic<int> loginsAsked{0};
    std::unique_ptr<ChannelHost> host;
    RecordingSink clientSink;
    ClientStates states;
    std::unique_ptr<ChannelClient> client;
};

// WithParamInterface adds only the parameter and not a second test base, so it combines with the
// shared fixture without ambiguity.
class DbDialogFormsTest : public DbDialogTestBase, public ::testing::WithParamInterface<Form> {
public:
    Form TheForm() const override { return GetParam(); }
};

// For behaviour that needs a service: a withheld password and a lost connection.
class AttachedDbDialogTest : public DbDialogTestBase {
public:
    Form TheForm() const override { return Form::Attached; }
};

}  // namespace

TEST_P(DbDialogFormsTest, AWorkingLoginIsSavedWhereTheWorkIsDoneAndLoggedInWith) {
    Open();
    dialog->ProductBox()->setCurrentIndex(6);  // 云杉七号10.2
    TypeAndConnect(Pg().password);
    ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible(); })) << h.info.infos.join(u'|').toStdString();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialog->PasswordBox()->text().isEmpty()) << "the typed password is not kept";

    const std::optional<SavedConnection> saved = Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->server, Pg().Server());
    EXPECT_EQ(saved->database, systemDb);
    EXPECT_EQ(saved->user, Pg().user);
    EXPECT_EQ(saved->password, Pg().password);
    // The code is looked up on the side that keeps the login, so the same check holds for both
    // forms.
    EXPECT_EQ(ReadSoftId(Keeper().values.programFolder), 102);
    if (Attached()) {
        EXPECT_EQ(loginsAsked.load(), 1) << "the service logs in with it at once";
        EXPECT_EQ(ReadSoftId(h.values.programFolder), -1) << "the window writes nothing of its own";
        EXPECT_FALSE(h.dataModule.Created()) << "the window opens no profile database";
    } else {
        // The desktop form loads the profile itself, shown by the account set seeded in SetUp.
        EXPECT_EQ(h.values.accountSets.names, QStringList{QStringLiteral("总公司账套")});
    }
}

TEST_P(DbDialogFormsTest, AWrongPasswordSaysWhyAndChangesNothing) {
    Open();
    TypeAndConnect(QStringLiteral("wrong-password"));
    ASSERT_EQ(h.info.infos.size(), 1);
    EXPECT_TRUE(h.info.infos[0].startsWith(QStringLiteral("连接数据库失败！详细信息：")))
        << h.info.infos[0].toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(Saved());
    EXPECT_EQ(ReadSoftId(Keeper().values.programFolder), -1);
    // In the desktop form nothing is wired to this counter, so the check carries weight only when
    // attached.
    EXPECT_EQ(loginsAsked.load(), 0);
}

// The service sends whether a password is saved, never the password; left empty, it is kept.
TEST_F(AttachedDbDialogTest, TheServicesSavedLoginIsShownWithoutItsPasswordWhichAnEmptyBoxKeeps) {
    // The service's data module already exists from attaching, so its pool can be used before the
    // dialog opens.
    SaveConnection(service.dataModule.Get()->Pool(), service.values.profileDefName,
                   {Pg().Server(), systemDb, Pg().user, Pg().password});
    WriteSoftId(service.values.programFolder, 102);
    Open();
    EXPECT_TRUE(h.info.infos.isEmpty()) << h.info.infos.join(u'|').toStdString();
    EXPECT_EQ(dialog->ServerBox()->currentText(), Pg().Server());
    EXPECT_EQ(dialog->DatabaseBox()->text(), systemDb) << "the product's default does not replace it";
    EXPECT_EQ(dialog->UserBox()->text(), Pg().user);
    EXPECT_EQ(dialog->PasswordBox()->text(), QString());
    EXPECT_EQ(dialog->PasswordBox()->placeholderText(), TFrm_Srv_DBCfg::kPasswordKeptText);
    EXPECT_EQ(dialog->ProductBox()->currentData().toInt(), 102);
    EXPECT_EQ(dialog->StoredProductCode(), 102);
    // The hint is visible exactly where the platform offers operating system authentication.
    EXPECT_EQ(dialog->ServiceLoginHint()->isHidden(), !platform::HasOsAuthentication());

    // Nothing is typed, so the password box is still empty. The login can succeed only if the
    // service fills in the password it has saved.
    QTest::mouseClick(dialog->ConnectButton(), Qt::LeftButton);
    ASSERT_TRUE(Finish());
    ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible(); })) << h.info.infos.join(u'|').toStdString();
    ASSERT_TRUE(Saved());
    // Saving again must not overwrite the stored password with the empty one from the box.
    EXPECT_EQ(Saved()->password, Pg().password);
    EXPECT_EQ(loginsAsked.load(), 1);
}

TEST_F(AttachedDbDialogTest, ALostServiceIsSaidAndNothingIsSaved) {
    Open();
    // Stopped only after opening, because the dialog's first read needs the service. TearDown
    // calls Stop() again on the same host.
    host->Stop();
    // The client notices the loss after a delay; waiting for it makes the click meet a connection
    // already known to be gone.
    ASSERT_TRUE(WaitFor([&] { return !client->Attached(); }));
    TypeAndConnect(Pg().password);
    ASSERT_EQ(h.info.infos.size(), 1);
    EXPECT_TRUE(h.info.infos[0].contains(ChannelClient::kLostText)) << h.info.infos[0].toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(loginsAsked.load(), 0);
}

// The generator names the two runs by form instead of by index, so a failure shows which form
// broke. GoogleTest requires these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Forms, DbDialogFormsTest, ::testing::Values(Form::InProcess, Form::Attached),
                         [](const auto& info) { return info.param == Form::InProcess ? "InProcess" : "Attached"; });
