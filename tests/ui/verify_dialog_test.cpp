// The verification dialog on the offscreen platform, against PostgreSQL and the real FTP
// server: the choices it offers, a verification with its progress, summary, list entry and
// report, the question that makes the problem rows pending again, and a stop that the next
// verification goes on from. Each test runs in both forms: the dialog verifying in this
// process, and the dialog of a window attached to the service, whose verification the
// service runs over the real channel (the window with a program folder and a database login
// of no use, so that everything it shows comes from the service).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <thread>
#include <vector>

#include "channel/ChannelClient.h"
#include "channel/ServiceRequests.h"
#include "config/SettingsFile.h"
#include "db/DataModule.h"
#include "support/ByteFiles.h"
#include "support/ChannelPeers.h"
#include "support/FtpServerFixture.h"
#include "support/PgFixture.h"
#include "support/RecordingSink.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"
#include "ui/attached/AttachedResets.h"
#include "ui/attached/AttachedVerifier.h"
#include "ui/fileverify/TFrm_Srv_FileVerify.h"
#include "ui/kit/GuiHandOver.h"
#include "ui/support/ServiceBehindChannel.h"
#include "ui/support/UiHarness.h"
#include "verify/VerifyJson.h"

namespace {

enum class Form { InProcess, Attached };

class VerifyDialogTest : public PgTest, public ::testing::WithParamInterface<Form> {
public:
    void SetUp() override {
        PgTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        h.setup.odbcDriver = QStringLiteral("PostgreSQL Unicode");
        ServiceSettings s;
        s.Bak_path = h.Path(QStringLiteral("bak/"));
        ASSERT_TRUE(QDir().mkpath(s.Bak_path));
        ASSERT_TRUE(QDir().mkpath(ftp.PathOf(QStringLiteral("图文备份"))));
        ApplyFtpLogin(s, ftp, QStringLiteral("图文备份"));
        SaveDialogSettings(h.dir.path(), s);
        QList<PicRow> rows;
        for (int id = 1; id <= 250; ++id) {
            const QString name = QStringLiteral("p%1.jpg").arg(id);
            rows.append({.picfileid = id, .filename = name, .snd_state = 1, .snd_times = 1});
            ASSERT_TRUE(WriteFileBytes(s.Bak_path + name, PatternBytes(64, quint32(id))));
            ASSERT_TRUE(WriteFileBytes(ftp.PathOf(QStringLiteral("图文备份/") + name), PatternBytes(64, quint32(id))));
        }
        accountDb = CreateAccountSetDb(rows);
        const QString systemDb =
            CreateSystemDb({{.sysinfoid = 7, .accountname = QStringLiteral("总账"), .databasename = accountDb}});
        h.values.db = {Pg().Server(), systemDb, Pg().user, Pg().password};
        h.values.databaseReady = true;
        if (GetParam() == Form::Attached) return AttachToTheService();
        h.dataModule.Create();
    }

    // The service over the program folder and databases set up above, and the window's client.
    void AttachToTheService() {
        attached = std::make_unique<ServiceBehindChannel>(h);
        client = &attached->Client();
    }

    void TearDown() override {
        dialog.reset();
        handOver.Close();
        if (attached) attached->DropClient();  // a job still waiting for an answer gets one now
        for (std::thread& t : threads) t.join();
        attached.reset();
        PgTest::TearDown();
    }

    // The list entries of the verification: the dialog's own, or the service's as the window got them.
    QList<std::pair<EntryKind, QString>> Entries() const {
        if (!attached) return entries;
        QList<std::pair<EntryKind, QString>> got;
        for (const ListEntry& entry : attached->WindowSink().Entries()) got.append({entry.kind, entry.text});
        return got;
    }
    bool WaitForEntries(int count) {
        return WaitFor([&] { return Entries().size() >= count; });
    }

    TFrm_Srv_FileVerify& Open() {
        DialogJobs jobs{handOver, [this](std::function<void()> job) { threads.emplace_back(std::move(job)); },
                        [] { return true; }, sink};
        if (client) {
            jobs.resets = std::make_shared<AttachedResets>(*client);
            jobs.verifier = [this] { return std::make_shared<AttachedVerifier>(*client); };
        }
        const auto addEntry = [this](EntryKind kind, const QString& text) { entries.append({kind, text}); };
        dialog = std::make_unique<TFrm_Srv_FileVerify>(h.services, jobs, addEntry, nullptr);
        dialog->show();
        EXPECT_TRUE(WaitFor([&] { return Child<QComboBox>("ComboBox1")->count() == 2; }));
        return *dialog;
    }

    // Looks a widget up by its object name. findChild gives null when the name or the widget class
    // doesn't match, so the names used in the tests must be exactly those of the dialog.
    template <typename Widget>
    Widget* Child(const char* name) {
        return dialog->findChild<Widget*>(QString::fromLatin1(name));
    }

    void Start() { QTest::mouseClick(Child<QPushButton>("BitBtnStart"), Qt::LeftButton); }
    bool WaitUntilDone() {
        return WaitFor([&] { return !dialog->Running(); }, 60000);
    }

    UiHarness h;
    FtpServerFixture ftp;
    GuiHandOver handOver;
    RecordingSink sink;
    std::vector<std::thread> threads;
    std::unique_ptr<TFrm_Srv_FileVerify> dialog;
    QList<std::pair<EntryKind, QString>> entries;
    QString accountDb;

    std::unique_ptr<ServiceBehindChannel> attached;
    ChannelClient* client = nullptr;
};

TEST_P(VerifyDialogTest, OffersTheAccountSetsAndOnlyTheEnabledStores) {
    Open();
    QComboBox* sets = Child<QComboBox>("ComboBox1");
    EXPECT_EQ(sets->itemText(0), QStringLiteral("全部账套"));
    EXPECT_EQ(sets->itemText(1), QStringLiteral("总账"));
    EXPECT_TRUE(Child<QCheckBox>("CheckBoxFtp")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>("CheckBoxBaidu")->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>("CheckBoxDingtalk")->isEnabled());
    EXPECT_TRUE(Child<QRadioButton>("RadioSize")->isChecked());
    SaveScreenshot(*dialog, QStringLiteral("verify_dialog.png"));
}

TEST_P(VerifyDialogTest, VerifiesReportsAndSendsTheProblemRowsAgainAfterTheQuestion) {
    ASSERT_TRUE(QFile::remove(ftp.PathOf(QStringLiteral("图文备份/p42.jpg"))));
    Open();
    Child<QRadioButton>("RadioContent")->setChecked(true);
    Start();
    EXPECT_FALSE(Child<QPushButton>("BitBtnStart")->isEnabled());
    ASSERT_TRUE(WaitUntilDone());
    EXPECT_TRUE(dialog->Summary().contains(QStringLiteral("ftp服务器：校验250条，正常249条，缺失1条")))
        << dialog->Summary().toStdString();
    EXPECT_EQ(Child<QProgressBar>("PB_Rows")->value(), 250);
    EXPECT_TRUE(Child<QLabel>("LB_Rate")->text().contains(QStringLiteral("每秒")))
        << Child<QLabel>("LB_Rate")->text().toStdString();
    ASSERT_TRUE(WaitForEntries(1));
    ASSERT_EQ(Entries().size(), 1);
    EXPECT_EQ(Entries()[0].first, EntryKind::Reminder);
    EXPECT_TRUE(Entries()[0].second.contains(QStringLiteral("备份校验完成"))) << Entries()[0].second.toStdString();
    EXPECT_EQ(h.info.questions, QStringList{QStringLiteral("有1条图文在存储上缺失副本，是否让服务重新备份这些图文？")});
    ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }));
    EXPECT_TRUE(
        h.info.infos[0].startsWith(QStringLiteral("已将1条图文重新排队，服务将重新备份它们！\n"
                                                  "存储上缺失副本、已重新排队的图文：账套7图文42（p42.jpg）")))
        << h.info.infos[0].toStdString();
    EXPECT_EQ(ReadPicRow(accountDb, 42).snd_state, 0);
    EXPECT_EQ(ReadPicRow(accountDb, 41).snd_state, 1);
    QTest::mouseClick(Child<QPushButton>("BitBtnReport"), Qt::LeftButton);
    if (GetParam() == Form::InProcess) {
        ASSERT_EQ(h.shell.opened.size(), 1);
        EXPECT_TRUE(h.shell.opened[0].toLocalFile().endsWith(QStringLiteral(".csv")));
    } else {
        // The service's report is shown here, row by row; nothing of its folder is opened.
        ASSERT_TRUE(WaitFor([&] { return Child<QPlainTextEdit>("Memo_Report") != nullptr; }));
        const QString report = Child<QPlainTextEdit>("Memo_Report")->toPlainText();
        EXPECT_TRUE(report.contains(QStringLiteral("p42.jpg"))) << report.toStdString();
        EXPECT_FALSE(report.contains(QChar(0xFEFF)));
        EXPECT_TRUE(h.shell.opened.isEmpty());
    }
    SaveScreenshot(*dialog, QStringLiteral("verify_dialog_done.png"));
}

TEST_P(VerifyDialogTest, NoQuestionWhenEveryCopyIsFineOrTheAnswerIsNo) {
    Open();
    Start();
    ASSERT_TRUE(WaitUntilDone());
    EXPECT_TRUE(h.info.questions.isEmpty());
    ASSERT_TRUE(WaitForEntries(1));
    ASSERT_EQ(Entries().size(), 1);
    EXPECT_EQ(Entries()[0].first, EntryKind::Success);
    ASSERT_TRUE(QFile::remove(ftp.PathOf(QStringLiteral("图文备份/p7.jpg"))));
    h.info.answer = false;
    Start();
    ASSERT_TRUE(WaitUntilDone());
    EXPECT_EQ(h.info.questions.size(), 1);
    EXPECT_EQ(ReadPicRow(accountDb, 7).snd_state, 1);
}

TEST_P(VerifyDialogTest, StopThenTheNextVerificationGoesOn) {
    Open();
    Start();
    QTest::mouseClick(Child<QPushButton>("BitBtnStop"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntilDone());
    EXPECT_TRUE(dialog->Summary().contains(QStringLiteral("备份校验已停止"))) << dialog->Summary().toStdString();
    EXPECT_TRUE(Child<QLabel>("LB_Resume")->text().contains(QStringLiteral("接着往下校验")))
        << Child<QLabel>("LB_Resume")->text().toStdString();
    Start();
    ASSERT_TRUE(WaitUntilDone());
    EXPECT_TRUE(dialog->Summary().contains(QStringLiteral("共校验250条"))) << dialog->Summary().toStdString();
    EXPECT_TRUE(Child<QLabel>("LB_Resume")->text().isEmpty());
}

// A copy that differs (p5 cut short on the server, p9 changed) is never sent again by the
// question; the rows are listed, and only a ticked one goes again after the dialog said the
// stored copy will be replaced (and kept beside the new one).
TEST_P(VerifyDialogTest, DifferingCopiesAreListedAndSentAgainOnlyWhenTicked) {
    ASSERT_TRUE(WriteFileBytes(ftp.PathOf(QStringLiteral("图文备份/p5.jpg")), PatternBytes(30, 5)));
    ASSERT_TRUE(WriteFileBytes(ftp.PathOf(QStringLiteral("图文备份/p9.jpg")), PatternBytes(99, 9)));
    ASSERT_TRUE(QFile::remove(ftp.PathOf(QStringLiteral("图文备份/p42.jpg"))));
    Open();
    Start();
    ASSERT_TRUE(WaitUntilDone());
    EXPECT_EQ(h.info.questions, QStringList{QStringLiteral("有1条图文在存储上缺失副本，是否让服务重新备份这些图文？")});
    ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }));
    EXPECT_TRUE(h.info.infos[0].contains(
        QStringLiteral("有2条图文在存储上的副本与本地不一致，未重新排队，存储上的副本保持不变："
                       "账套7图文5（p5.jpg）、账套7图文9（p9.jpg）")))
        << h.info.infos[0].toStdString();
    EXPECT_EQ(ReadPicRow(accountDb, 42).snd_state, 0);
    EXPECT_EQ(ReadPicRow(accountDb, 5).snd_state, 1);
    EXPECT_EQ(ReadPicRow(accountDb, 9).snd_state, 1);

    QListWidget* list = Child<QListWidget>("List_Differing");
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(Child<QLabel>("LB_Differing")->text().contains(QStringLiteral("存储上的副本将被本地文件替换")));
    h.info.infos.clear();
    QTest::mouseClick(Child<QPushButton>("BitBtnResend"), Qt::LeftButton);
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("请先勾选要重新发送的图文！")});
    h.info.infos.clear();
    list->item(1)->setCheckState(Qt::Checked);
    h.info.answer = false;
    QTest::mouseClick(Child<QPushButton>("BitBtnResend"), Qt::LeftButton);
    EXPECT_TRUE(h.info.questions.last().contains(QStringLiteral("存储上这1条图文的副本将被本地文件替换")))
        << h.info.questions.last().toStdString();
    EXPECT_EQ(ReadPicRow(accountDb, 9).snd_state, 1);
    h.info.answer = true;
    QTest::mouseClick(Child<QPushButton>("BitBtnResend"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }));
    EXPECT_TRUE(h.info.infos[0].startsWith(QStringLiteral("已将1条图文重新排队"))) << h.info.infos[0].toStdString();
    EXPECT_EQ(ReadPicRow(accountDb, 9).snd_state, 0);
    EXPECT_EQ(ReadPicRow(accountDb, 5).snd_state, 1);
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().contains(QStringLiteral("p5.jpg")));
    SaveScreenshot(*dialog, QStringLiteral("verify_dialog_differing.png"));
}

// What only the attached form has: the verification belongs to the service.
class ServiceVerifyTest : public VerifyDialogTest {};

// The window that asked goes away (its dialog and its connection): the service's verification
// goes on to its end, and a window attached later is told how it ended.
TEST_P(ServiceVerifyTest, AVerificationOfTheServiceOutlivesTheWindowThatAskedForIt) {
    Open();
    RecordingSink otherSink;
    std::unique_ptr<ChannelClient> other = attached->NewClient(otherSink);
    Start();
    ASSERT_TRUE(WaitFor([&] { return Child<QProgressBar>("PB_Rows")->value() > 0; }, 60000));
    dialog.reset();
    attached->DropClient();
    client = nullptr;
    const auto ended = [&] {
        const ChannelAnswer state = other->Request(ServiceRequest::kVerifyState, {{QStringLiteral("job"), 1}}, 20000);
        return state.ok && state.fields.contains(QStringLiteral("outcome")) ? state.fields : QJsonObject();
    };
    ASSERT_TRUE(WaitFor([&] { return !ended().isEmpty(); }, 60000));
    const VerifyOutcome outcome = VerifyJson::OutcomeFrom(ended().value(QStringLiteral("outcome")).toObject());
    EXPECT_EQ(outcome.end, VerifyOutcome::End::Finished) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.tally.rows, 250);
    ASSERT_TRUE(WaitFor([&] { return !otherSink.EntryTexts().isEmpty(); }));
    EXPECT_TRUE(otherSink.EntryTexts().last().contains(QStringLiteral("备份校验完成")));
}

// What the service is sent decides nothing it owns: account sets are looked up by number, the
// stores are those its config.ini has ready, and a second verification waits for the first.
TEST_P(ServiceVerifyTest, TheServiceVerifiesOnlyWhatItsOwnSettingsAllow) {
    VerifyRequest request;
    request.accountSets = {{7, QStringLiteral("总账"), QStringLiteral("elsewhere")}};
    request.stores = {{StoreKind::Baidu, QStringLiteral("百度网盘")}};
    ChannelAnswer answer = client->Request(ServiceRequest::kVerifyStart,
                                           {{QStringLiteral("request"), VerifyJson::Request(request)}}, 20000);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, QStringLiteral("请至少选择一个存储！"));
    answer = client->Request(ServiceRequest::kVerifyReport, {{QStringLiteral("job"), 99}}, 20000);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, QStringLiteral("服务上已没有这次校验！"));
    request.stores = {{StoreKind::Ftp, QStringLiteral("ftp服务器")}};
    const QJsonObject fields{{QStringLiteral("request"), VerifyJson::Request(request)}};
    answer = client->Request(ServiceRequest::kVerifyStart, fields, 20000);
    ASSERT_TRUE(answer.ok) << answer.text.toStdString();
    const ChannelAnswer second = client->Request(ServiceRequest::kVerifyStart, fields, 20000);
    const qint64 job = answer.fields.value(QStringLiteral("job")).toInteger();
    QJsonObject state;
    ASSERT_TRUE(WaitFor(
        [&] {
            state = client->Request(ServiceRequest::kVerifyState, {{QStringLiteral("job"), job}}, 20000).fields;
            return state.contains(QStringLiteral("outcome"));
        },
        60000));
    // The second was refused, unless the first had already ended when it came.
    if (!second.ok) EXPECT_EQ(second.text, QStringLiteral("服务正在进行另一次校验，请等它结束后再试！"));
    const VerifyOutcome outcome = VerifyJson::OutcomeFrom(state.value(QStringLiteral("outcome")).toObject());
    EXPECT_EQ(outcome.end, VerifyOutcome::End::Finished) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.tally.rows, 250) << "the account set's own connection definition was used";
    ASSERT_EQ(outcome.tally.stores.size(), 1);
    EXPECT_EQ(outcome.tally.stores[0].kind, StoreKind::Ftp);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(BothForms, VerifyDialogTest, ::testing::Values(Form::InProcess, Form::Attached),
                         [](const ::testing::TestParamInfo<Form>& info) {
                             return info.param == Form::InProcess ? "InProcess" : "Attached";
                         });
INSTANTIATE_TEST_SUITE_P(ServiceForm, ServiceVerifyTest, ::testing::Values(Form::Attached),
                         [](const ::testing::TestParamInfo<Form>&) { return "Attached"; });
