// The storage dialog's probe: each store's driver against its real peer, run from the
// dialog's unsaved fields without saving them, and a probe cut short by the exit.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <thread>
#include <vector>

#include "config/SettingsFile.h"
#include "stores/ProbeFile.h"
#include "stores/ProcessPartFolder.h"
#include "support/ByteFiles.h"
#include "support/DingtalkFake.h"
#include "support/FtpServerFixture.h"
#include "support/HttpsFakeFixture.h"
#include "support/RecordingSink.h"
#include "support/SilentPort.h"
#include "ui/filecfg/TFrm_Srv_FileCfg.h"
#include "ui/kit/GuiHandOver.h"
#include "ui/support/UiHarness.h"

namespace {

// Each test plays the application around the dialog: jobs the dialog starts run on real threads
// kept in threads, so the size of that vector tells how many jobs were started. Answers come back
// as texts in h.info, store captions in sink. A test opens the dialog, types into its fields,
// starts a probe, waits for the first message and then compares messages, config.ini and the
// peer's contents.
class FileCfgProbeTest : public ::testing::Test {
public:
    void SetUp() override {
        h.WriteSetupIni();
        h.values.customerName = QStringLiteral("测试客户");
        h.setup.ftpPartPauseMs = 0;
    }

    // The order matters. The dialog goes first, then the hand-over is closed so that a probe still
    // running can end, and then the threads are joined. Destroying a std::thread that is still
    // joinable would terminate the whole test program. A test that joins the threads itself has to
    // clear the vector, because joining a thread twice throws.
    void TearDown() override {
        dialog.reset();
        handOver.Close();
        for (std::thread& t : threads) t.join();
    }

    // The lambdas capture this and read serviceRunning and workerStillEnding when the dialog asks,
    // so a test can set either flag after Open and the next click sees it.
    TFrm_Srv_FileCfg& Open() {
        DialogJobs jobs{handOver, [this](std::function<void()> job) { threads.emplace_back(std::move(job)); },
                        [this] { return serviceRunning; }, sink, [this] { return workerStillEnding; }};
        dialog = std::make_unique<TFrm_Srv_FileCfg>(h.services, jobs, nullptr);
        dialog->show();
        return *dialog;
    }

    QLineEdit* Edit(const char* name) { return dialog->findChild<QLineEdit*>(QString::fromLatin1(name)); }

    // Fills all five FTP fields so that the field checks pass; the port alone decides which peer
    // the probe meets: a working server, a closed port or one that stays silent.
    void FillFtp(int port) {
        Edit("Edit5")->setText(QStringLiteral("127.0.0.1"));
        Edit("Edit8")->setText(QString::number(port));
        Edit("Edit9")->setText(QStringLiteral("tester"));
        Edit("Edit10")->setText(QStringLiteral("secret"));
        Edit("Edit11")->setText(QStringLiteral("verify"));
    }

    // Returns at the first message of whatever kind, success or failure, so callers must still
    // compare the text. If infos already holds an entry, it returns true at once without waiting.
    bool Answered() {
        return WaitFor([&] { return !h.info.infos.isEmpty(); }, 60000);
    }

    QString Config(const QString& section, const QString& key) {
        return ReadSettingText(h.values.programFolder, section, key, QStringLiteral("<none>"));
    }

    UiHarness h;
    GuiHandOver handOver;
    RecordingSink sink;
    bool serviceRunning = false;
    bool workerStillEnding = false;
    std::vector<std::thread> threads;
    // Declared last, so it is destroyed before h, handOver and sink, which it was built with.
    std::unique_ptr<TFrm_Srv_FileCfg> dialog;
};

}  // namespace

TEST_F(FileCfgProbeTest, FtpStoreProbedFromUnsavedFields) {
    FtpServerFixture server;
    ASSERT_TRUE(server.IsRunning());
    Open();
    FillFtp(server.Port());
    // Clicks the real button, which also tests that it is connected to the probe; the other tests
    // call B_VerifyClick directly.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("B_VerifyFtp")), Qt::LeftButton);
    ASSERT_TRUE(Answered());

    EXPECT_EQ(h.info.questions, QStringList{QStringLiteral("是否确定验证ftp服务器？")});
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("验证成功！")});
    EXPECT_EQ(sink.StoreCaptions(), QStringList{QStringLiteral("[ftp服务器备份中...]")});
    // The path joins the folder typed into Edit11 with the probe's file name, so finding the file
    // proves that the unsaved field was used.
    EXPECT_TRUE(QFile::exists(server.PathOf(QStringLiteral("verify/") + ProbeFile::FileName(StoreKind::Ftp, true))));
    EXPECT_TRUE(dialog->findChild<QCheckBox*>(QStringLiteral("CheckBox4"))->isChecked());
    // One finished probe counts as one change. A failed probe counts too, while a declined
    // question or a probe cut short by the exit leaves this at 0.
    EXPECT_EQ(dialog->Changed(), 1);
    EXPECT_TRUE(dialog->isVisible()) << "a probe leaves the dialog open";
    EXPECT_EQ(Config(QStringLiteral("Ftp_Cfg"), QStringLiteral("F_host")), QStringLiteral("<none>"))
        << "the fields reach config.ini only through Save";
    EXPECT_EQ(h.wait.Shield(), nullptr);
}

TEST_F(FileCfgProbeTest, FailingStoreShowsTheDriversMessageAndNoAnswerRunsNothing) {
    // Taking a port and closing it again gives a number on which nothing is listening, so the
    // connection fails quickly. The number has to be read before Close.
    SilentPort closed;
    const int port = closed.Port();
    ASSERT_NE(port, 0);
    closed.Close();
    Open();
    FillFtp(port);
    // With No as the answer, no job may start; threads is filled by the job starter alone, so an
    // empty vector proves it.
    h.info.answer = false;
    dialog->B_VerifyClick(StoreKind::Ftp);
    EXPECT_TRUE(threads.empty());
    EXPECT_EQ(dialog->Changed(), 0);

    h.info.answer = true;
    dialog->B_VerifyClick(StoreKind::Ftp);
    ASSERT_TRUE(Answered());
    // Exactly one message: the driver's own error text, with no success message or second report
    // beside it.
    ASSERT_EQ(h.info.infos.size(), 1);
    EXPECT_TRUE(h.info.infos[0].contains(QStringLiteral("Socket Error"))) << h.info.infos[0].toStdString();
    EXPECT_EQ(dialog->Changed(), 1);
}

TEST_F(FileCfgProbeTest, FieldChecksComeBeforeTheQuestion) {
    Open();
    // "007" passes as a port but is rewritten to "7". Edit5 is left empty, so the host check then
    // fails. The changed text shows that the port rule had already run, and the empty question
    // list shows that both came before the question.
    Edit("Edit8")->setText(QStringLiteral("007"));
    dialog->B_VerifyClick(StoreKind::Ftp);
    EXPECT_EQ(Edit("Edit8")->text(), QStringLiteral("7")) << "the port rule runs first";
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("ftp服务器不能为空，请重新输入！")});
    EXPECT_TRUE(h.info.questions.isEmpty());
}

TEST_F(FileCfgProbeTest, RefusedWhileTheServiceRuns) {
    Open();
    // The fields are valid, so the refusal can come from the running service alone. Port 21 is not
    // contacted, since no job starts.
    FillFtp(21);
    serviceRunning = true;
    dialog->B_VerifyClick(StoreKind::Ftp);
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("当前已开启服务，请先停止服务！")});
    EXPECT_TRUE(threads.empty());
}

// Switched off, but the stop timed out: the worker still appends parts and writes rows.
TEST_F(FileCfgProbeTest, RefusedWhileAWorkerStillEnds) {
    Open();
    FillFtp(21);
    // serviceRunning stays false here, so this refusal comes from the second flag and has its own
    // text.
    workerStillEnding = true;
    dialog->B_VerifyClick(StoreKind::Ftp);
    EXPECT_EQ(h.info.infos, QStringList{DialogJobs::kWorkerStillEndingText});
    EXPECT_TRUE(threads.empty());
}

// The overlay's close button lets the dialog be used again while its job goes on.
TEST_F(FileCfgProbeTest, WhileAJobRunsNoSecondStartsAndTheDialogStaysOpen) {
    // The silent port keeps the first probe waiting for a reply, so it is still running when Save
    // and the second probe are tried below.
    SilentPort silent;
    ASSERT_NE(silent.Port(), 0);
    Open();
    FillFtp(silent.Port());
    // Gives Save something to write: had the refused save gone through, Bak_path would appear in
    // config.ini at the end of the test.
    Edit("Edit_BakPath")->setText(QStringLiteral("/tmp/bak/"));
    dialog->B_VerifyClick(StoreKind::Ftp);
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_TRUE(dialog->JobRunning());
    dialog->B_SaveClick();
    dialog->B_VerifyClick(StoreKind::Ftp);
    EXPECT_EQ(threads.size(), 1u) << "no save and no second probe beside the first";
    // One refusal comes from Save and one from the second probe.
    EXPECT_EQ(h.info.infos, (QStringList{TFrm_Srv_FileCfg::kJobRunningText, TFrm_Srv_FileCfg::kJobRunningText}));
    // Closing the window and pressing Escape are two ways out, and both have to be held back while
    // the job runs.
    dialog->close();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible()) << "the dialog waits for its job";
    // Close lets the waiting probe end, and clearing threads keeps TearDown from joining them
    // again. Bak_path is read after that, when no job is left that could still write it.
    handOver.Close();
    for (std::thread& t : threads) t.join();
    threads.clear();
    EXPECT_EQ(Config(QStringLiteral("Path_Cfg"), QStringLiteral("Bak_path")), QStringLiteral("<none>"));
}

// The worker's parts lie in the process's part folder; a probe cuts its own elsewhere
// and takes them away when it ends.
TEST_F(FileCfgProbeTest, AProbeNeverTouchesTheWorkersParts) {
    FtpServerFixture server;
    ASSERT_TRUE(server.IsRunning());
    const QString workerFolder = ProcessPartFolder(h.values.programFolder, QStringLiteral("F_BlockList"));
    ASSERT_TRUE(QDir().mkpath(workerFolder));
    const QString workerPart = workerFolder + QStringLiteral("/T_BlockList0");
    ASSERT_TRUE(WriteFileBytes(workerPart, QByteArray("the worker's part")));
    Open();
    FillFtp(server.Port());
    dialog->B_VerifyClick(StoreKind::Ftp);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("验证成功！")});
    EXPECT_EQ(ReadFileBytes(workerPart), QByteArray("the worker's part"));
    // Lists the folders beside the worker's. A single name, the worker's own, means that the probe
    // left no folder of its own behind.
    EXPECT_EQ(
        QDir(h.values.programFolder + QStringLiteral("/F_BlockList")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
        QStringList{QFileInfo(workerFolder).fileName()})
        << "the probe's own folder is gone";
}

TEST_F(FileCfgProbeTest, BaiduStoreRedeemsTheTypedCodeWithoutSavingIt) {
    HttpsFakeFixture fake;
    fake.ApplyTo(h.setup);
    // The fake is given the typed code but not the saved one, so a successful probe shows that the
    // code came from the field.
    fake.AddBaiduCode(QStringLiteral("typed-code"));
    WriteSettingText(h.values.programFolder, u"Baidu_NetDisk_Cfg", u"B_N_code", QStringLiteral("saved-code"));
    WriteSettingText(h.values.programFolder, u"Baidu_NetDisk_Cfg", u"B_N_access_token", QStringLiteral("old-token"));
    Open();
    Edit("Edit3")->setText(QStringLiteral("typed-code"));
    Edit("Edit14")->setText(QStringLiteral("验证"));
    dialog->B_VerifyClick(StoreKind::Baidu);
    ASSERT_TRUE(Answered());

    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("验证成功！")});
    EXPECT_EQ(sink.StoreCaptions(), QStringList{QStringLiteral("[百度网盘备份中...]")});
    EXPECT_TRUE(fake.BaiduFile(QStringLiteral("/apps/澄枫映册助手/验证/") + ProbeFile::FileName(StoreKind::Baidu, true))
                    .has_value());
    // Typed values and learned values part here: the code in config.ini stays "saved-code",
    // although the probe used another, while the token obtained with it replaces "old-token".
    EXPECT_EQ(Config(QStringLiteral("Baidu_NetDisk_Cfg"), QStringLiteral("B_N_code")), QStringLiteral("saved-code"));
    const QString token = Config(QStringLiteral("Baidu_NetDisk_Cfg"), QStringLiteral("B_N_access_token"));
    EXPECT_NE(token, QStringLiteral("old-token")) << "the learned token is the new one";
}

TEST_F(FileCfgProbeTest, DingtalkLearnedValuesReplacedUserFieldsUntouched) {
    HttpsFakeFixture fake;
    const DingtalkFake dingtalk(fake);
    dingtalk.ApplyTo(h.setup);
    const QString folder = h.values.programFolder;
    // The saved id differs from the one typed below, so an accidental save of the user's field
    // would show. The two "old-" values are the ones the probe has to replace.
    WriteSettingText(folder, u"Dingtalk_Cfg", u"D_clientid", QStringLiteral("saved-id"));
    WriteSettingText(folder, u"Dingtalk_Cfg", u"D_access_token", QStringLiteral("old-token"));
    WriteSettingText(folder, u"Dingtalk_Cfg", u"D_spaceid", QStringLiteral("old-space"));
    Open();
    Edit("Edit12")->setText(DingtalkFake::AppKey());
    Edit("Edit18")->setText(DingtalkFake::AppSecret());
    Edit("Edit15")->setText(DingtalkFake::UserId());
    Edit("Edit16")->setText(QStringLiteral("图文空间"));
    Edit("Edit13")->setText(QStringLiteral("验证目录"));
    dialog->B_VerifyClick(StoreKind::Dingtalk);
    ASSERT_TRUE(Answered());

    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("验证成功！")});
    EXPECT_EQ(sink.StoreCaptions(), QStringList{QStringLiteral("[钉盘备份中...]")});
    EXPECT_EQ(Config(QStringLiteral("Dingtalk_Cfg"), QStringLiteral("D_clientid")), QStringLiteral("saved-id"));
    EXPECT_EQ(Config(QStringLiteral("Dingtalk_Cfg"), QStringLiteral("D_spacename")), QStringLiteral("<none>"));
    // A learned value must be present, not empty and no longer start with "old-"; "old-space", for
    // example, would fail.
    for (const char* learned : {"D_access_token", "D_spaceid"}) {
        const QString value = Config(QStringLiteral("Dingtalk_Cfg"), QString::fromLatin1(learned));
        EXPECT_FALSE(value.isEmpty() || value.startsWith(QStringLiteral("old-")) || value == QStringLiteral("<none>"))
            << learned << " " << value.toStdString();
    }
    bool sent = false;
    for (const QJsonValue& file : dingtalk.Files())
        sent = sent || file.toObject().value(u"name").toString().contains(QStringLiteral("验证文件"));
    EXPECT_TRUE(sent) << "the test file is on the drive";
}

// The exit closes the hand-over: a probe waiting on a silent server ends at its next
// stop check or at the store's time-out, and its closing steps never reach the window.
TEST_F(FileCfgProbeTest, ExitWhileProbingEndsTheRun) {
    SilentPort silent;
    ASSERT_NE(silent.Port(), 0);
    Open();
    FillFtp(silent.Port());
    dialog->B_VerifyClick(StoreKind::Ftp);
    // The store caption shows that the job has reached the store. Closing earlier could end the
    // run before it had connected, and the test would miss the case it is for.
    ASSERT_TRUE(WaitFor([&] { return !sink.StoreCaptions().isEmpty(); }, 10000));
    QTest::qWait(500);  // connected, waiting for a greeting that never comes
    QElapsedTimer timer;
    timer.start();
    handOver.Close();
    for (std::thread& t : threads) t.join();
    threads.clear();
    EXPECT_LT(timer.elapsed(), 30000) << "within the store's time-outs";
    // The thread has been joined by now, so a late message can no longer be on its way. Changed
    // stays 0, where a probe that ended by itself would have made it 1.
    EXPECT_TRUE(h.info.infos.isEmpty());
    EXPECT_EQ(dialog->Changed(), 0);
}
