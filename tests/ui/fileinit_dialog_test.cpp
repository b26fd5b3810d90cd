// The reset dialog against a real PostgreSQL server: the account-set list, the checks and
// the question, and the reset of failed or all rows in each direction. Each test runs in both
// forms: the dialog reading and writing the databases itself, and the dialog of a window
// attached to the service, asking the service's host over the real channel.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <thread>
#include <vector>

#include "app/ChannelHost.h"
#include "channel/ChannelClient.h"
#include "db/DataModule.h"
#include "support/ChannelPeers.h"
#include "support/PgFixture.h"
#include "support/RecordingSink.h"
#include "ui/attached/AttachedResets.h"
#include "ui/fileinit/TFrm_Srv_FileInit.h"
#include "ui/kit/GuiHandOver.h"
#include "ui/support/UiHarness.h"

namespace {

// The tests look at whether a date is set, not at its value, so one date serves all rows.
const QString kDate = QStringLiteral("2024-05-01 10:00:00");

// Failed backup (state 2), used-up backup (4 attempts), restored, pending.
QList<PicRow> FixtureRows() {
    // Row 1 counts as a failed backup by its state, row 2 by its 4 attempts although its state is
    // 0. Row 2 is also the one failed restore, with rcv_state 2. Row 3 succeeded in both
    // directions, so it changes only when all rows are reset.
    return {{.picfileid = 1,
             .snd_state = 2,
             .snd_times = 2,
             .snd_date = kDate,
             .rcv_state = 1,
             .rcv_times = 1,
             .rcv_date = kDate},
            {.picfileid = 2, .snd_state = 0, .snd_times = 4, .rcv_state = 2, .rcv_times = 3, .rcv_date = kDate},
            {.picfileid = 3,
             .snd_state = 1,
             .snd_times = 1,
             .snd_date = kDate,
             .rcv_state = 1,
             .rcv_times = 1,
             .rcv_date = kDate}};
}

enum class Form { InProcess, Attached };

// Runs each test once per Form. SetUp builds an account database and a system database that lists
// it, and for Attached also a channel host and a client. Open gives the dialog the client's resets
// if there is a client, so the test bodies are the same for both forms. Jobs run on threads kept
// in threads, and their outcome is read from h.info and from the rows themselves.
class FileInitTest : public PgTest, public ::testing::WithParamInterface<Form> {
public:
    void SetUp() override {
        PgTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be checked here before the databases are used.
        if (IsSkipped() || HasFailure()) return;
        h.setup.odbcDriver = QStringLiteral("PostgreSQL Unicode");
        accountDb = CreateAccountSetDb(FixtureRows());
        // The ids stand out of order, 7 before 3, so that the dialog's sorting shows; id 9 has
        // useflag 1 and must be left out of the list. All three point to the same account
        // database, whose name has to exist first.
        systemDb = CreateSystemDb(
            {{.sysinfoid = 7, .accountname = QStringLiteral("分公司账套"), .databasename = accountDb},
             {.sysinfoid = 3, .accountname = QStringLiteral("总公司账套"), .databasename = accountDb},
             {.sysinfoid = 9, .accountname = QStringLiteral("停用账套"), .databasename = accountDb, .useflag = 1}});
        h.values.db = {Pg().Server(), systemDb, Pg().user, Pg().password};
        h.dataModule.Create();
        h.dataModule.Get()->LoadProfile();
        if (GetParam() == Form::Attached) AttachToTheService();
    }

    // The service's host over this process's databases, and a window's client attached to it.
    void AttachToTheService() {
        // The host must be listening before the client starts, and the wait for Attached makes
        // sure that the dialog's first request finds a connection.
        host = std::make_unique<ChannelHost>(place.Address(), std::string(), [](const QString&) {});
        ASSERT_TRUE(host->Listening()) << host->Error().toStdString();
        host->ServeDatabases(h.values, h.setup, *h.dataModule.Get());
        client = std::make_unique<ChannelClient>(ChannelClient::Options{place.Address(), {}, 50}, clientSink,
                                                 states.Listener());
        client->Start();
        ASSERT_TRUE(states.WaitForCount(ChannelState::Attached, 1));
    }

    // The client is reset before the join because a job may be blocked on its answer, and the join
    // would then wait for it. The host stops after the last job has ended. It is null for
    // InProcess and after a skipped SetUp.
    void TearDown() override {
        dialog.reset();
        handOver.Close();
        client.reset();  // a job still waiting for an answer gets one now
        for (std::thread& t : threads) t.join();
        if (host) host->Stop();
        PgTest::TearDown();
    }

    TFrm_Srv_FileInit& Open() {
        DialogJobs jobs{handOver, [this](std::function<void()> job) { threads.emplace_back(std::move(job)); },
                        [] { return false; }, sink, [this] { return workerStillEnding; }};
        // Without a client, resets keeps its default and the dialog works on the databases itself.
        if (client) jobs.resets = std::make_shared<AttachedResets>(*client);
        dialog = std::make_unique<TFrm_Srv_FileInit>(h.services, jobs, nullptr);
        dialog->show();
        // Opening starts the job that reads the account sets. The tests look at ComboBox1 right
        // after this call, so they rely on the two directions appearing no earlier than that list.
        EXPECT_TRUE(WaitFor([&] { return Box("ComboBox2")->count() == 2; }));
        return *dialog;
    }

    QComboBox* Box(const char* name) { return dialog->findChild<QComboBox*>(QString::fromLatin1(name)); }

    // (snd_state, snd_times, rcv_state, rcv_times) of rows 1 to 3, and which dates are NULL.
    QList<QList<int>> States() {
        QList<QList<int>> rows;
        for (int id = 1; id <= 3; ++id) {
            const PicRow row = ReadPicRow(accountDb, id);
            // Six numbers per row: state, attempts and date set or not, first for backup and then
            // for restore. Row 1 of the fixture gives {2, 2, 1, 1, 1, 1}.
            rows.append({row.snd_state, row.snd_times, row.snd_date.isEmpty() ? 0 : 1, row.rcv_state, row.rcv_times,
                         row.rcv_date.isEmpty() ? 0 : 1});
        }
        return rows;
    }

    // account is the position in the list, not the id: 0 is the empty item, 1 is id 3 and 2 is id
    // 7. direction is 0 for backup and 1 for restore. The click does not wait for the reset, so
    // callers that expect an outcome wait for a message.
    void Reset(int account, int direction, bool failedOnly) {
        Open();
        Box("ComboBox1")->setCurrentIndex(account);
        Box("ComboBox2")->setCurrentIndex(direction);
        dialog->findChild<QCheckBox*>(QStringLiteral("CheckBox3"))->setChecked(failedOnly);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    }

    UiHarness h;
    GuiHandOver handOver;
    RecordingSink sink;
    std::vector<std::thread> threads;
    bool workerStillEnding = false;
    std::unique_ptr<TFrm_Srv_FileInit> dialog;
    QString accountDb;
    QString systemDb;
    ChannelPlace place;
    std::unique_ptr<ChannelHost> host;
    RecordingSink clientSink;
    ClientStates states;
    std::unique_ptr<ChannelClient> client;
};

}  // namespace

TEST_P(FileInitTest, ListsTheAccountSetsInUseAfterAnEmptyItem) {
    Open();
    QComboBox* sets = Box("ComboBox1");
    // Three items: the empty one, then ids 3 and 7 in ascending order. The id travels as item
    // data.
    ASSERT_EQ(sets->count(), 3);
    EXPECT_EQ(sets->itemText(0), QString());
    EXPECT_EQ(sets->itemText(1), QStringLiteral("总公司账套"));
    EXPECT_EQ(sets->itemData(1).toInt(), 3);
    EXPECT_EQ(sets->itemText(2), QStringLiteral("分公司账套"));
    EXPECT_EQ(Box("ComboBox2")->currentText(), QStringLiteral("备份"));
    EXPECT_TRUE(dialog->findChild<QCheckBox*>(QStringLiteral("CheckBox3"))->isChecked());
    EXPECT_EQ(h.wait.Shield(), nullptr);
    SaveScreenshot(*dialog, QStringLiteral("fileinit.png"));
}

TEST_P(FileInitTest, UnreadableListLeavesTheEmptyItemWithoutAMessage) {
    // The password changes after SetUp, so the attached form meets it too only if the host looks
    // at h.values when asked rather than at a copy from ServeDatabases.
    h.values.db.password = QStringLiteral("wrong");
    Open();
    EXPECT_EQ(Box("ComboBox1")->count(), 1);
    EXPECT_TRUE(h.info.infos.isEmpty());
    // The empty item is still selected, so the click ends at the account check, which also moves
    // the focus to the list.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("账套名称不能为空，请重新选择！")});
    EXPECT_EQ(dialog->focusWidget(), Box("ComboBox1"));
}

TEST_P(FileInitTest, ResetsFailedOrAllRowsInTheChosenDirection) {
    struct Case {
        const char* name;
        int direction;
        bool failedOnly;
        QList<QList<int>> expected;
    };
    const QList<QList<int>> before = {{2, 2, 1, 1, 1, 1}, {0, 4, 0, 2, 3, 1}, {1, 1, 1, 1, 1, 1}};
    // Each case clears one half of a row and leaves the other half as it was. For failed backups,
    // row 1 goes from {2, 2, 1, ...} to {0, 0, 0, ...} and row 2 loses its 4 attempts, while row 3
    // with state 1 stays. For failed restores, row 2 alone changes.
    const QList<Case> cases{
        {"failed backups", 0, true, {{0, 0, 0, 1, 1, 1}, {0, 0, 0, 2, 3, 1}, {1, 1, 1, 1, 1, 1}}},
        {"all backups", 0, false, {{0, 0, 0, 1, 1, 1}, {0, 0, 0, 2, 3, 1}, {0, 0, 0, 1, 1, 1}}},
        {"failed restores", 1, true, {{2, 2, 1, 1, 1, 1}, {0, 4, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}}},
        {"all restores", 1, false, {{2, 2, 1, 0, 0, 0}, {0, 4, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs untouched rows, so it gets a new database. The system database still
        // names the first one; the connection definition ending in "3", the id of the account set
        // chosen below, is what leads the reset to the new one.
        accountDb = CreateAccountSetDb(FixtureRows());
        h.dataModule.Get()->AddConnectionDef(1, QStringLiteral("MSSQL"), Pg().Server(), accountDb, Pg().user,
                                             Pg().password, h.values.connectionDefPrefix + QStringLiteral("3"));
        ASSERT_EQ(States(), before);
        // Texts left from the case before would satisfy the wait below at once, before this reset
        // had finished.
        h.info.infos.clear();
        h.info.questions.clear();
        Reset(1, c.direction, c.failedOnly);
        ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }));
        EXPECT_EQ(h.info.questions, QStringList{QStringLiteral("是否确定重置账套图文数据？")});
        EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("重置成功！")});
        // Success closes the dialog, whereas a refusal or a failure leaves it open. The next case
        // opens a new one.
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(States(), c.expected);
    }
}

TEST_P(FileInitTest, NoToTheQuestionChangesNothing) {
    h.info.answer = false;
    // Asks for all backups, so a reset that ran in spite of the No would turn the snd_state of row
    // 3 from 1 to 0.
    Reset(1, 0, false);
    EXPECT_EQ(h.info.questions.size(), 1);
    EXPECT_EQ(threads.size(), 1u) << "only the list was read";
    EXPECT_TRUE(h.info.infos.isEmpty());
    EXPECT_EQ(States()[2][0], 1);
    EXPECT_TRUE(dialog->isVisible());
}

// A worker past its stop time-out would write its outcomes back over the reset rows.
TEST_P(FileInitTest, RefusedWhileAWorkerStillEnds) {
    // Set before Reset, which opens the dialog and clicks in one go.
    workerStillEnding = true;
    Reset(1, 0, false);
    EXPECT_EQ(h.info.infos, QStringList{DialogJobs::kWorkerStillEndingText});
    EXPECT_EQ(threads.size(), 1u) << "only the list was read";
    EXPECT_EQ(States()[2][0], 1);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_P(FileInitTest, FailedResetKeepsTheRowsAndTheDialog) {
    // An account set whose database has no aa_picfile: the update fails and is rolled back.
    const QString empty = CreateDatabase();
    h.dataModule.Get()->AddConnectionDef(1, QStringLiteral("MSSQL"), Pg().Server(), empty, Pg().user, Pg().password,
                                         h.values.connectionDefPrefix + QStringLiteral("7"));
    // Position 2 is id 7, the account set whose connection now leads to the empty database; id 3
    // keeps its own.
    Reset(2, 0, true);
    ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }));
    ASSERT_EQ(h.info.infos.size(), 1);
    // The driver's details follow the fixed opening and vary, so the start of the message is
    // compared.
    EXPECT_TRUE(h.info.infos[0].startsWith(QStringLiteral("重置失败！详细信息："))) << h.info.infos[0].toStdString();
    EXPECT_TRUE(dialog->isVisible());
}

TEST_P(FileInitTest, EscapeClosesWithoutAQuestion) {
    Open();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(h.info.questions.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(BothForms, FileInitTest, ::testing::Values(Form::InProcess, Form::Attached),
                         [](const ::testing::TestParamInfo<Form>& info) {
                             // Gives the instances readable names, ending in /InProcess or
                             // /Attached instead of a number, which also helps when filtering
                             // tests.
                             return info.param == Form::InProcess ? "InProcess" : "Attached";
                         });
