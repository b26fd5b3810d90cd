// The verification dialog on the offscreen platform, against PostgreSQL and the real FTP
// server: the choices it offers, a verification with its progress, summary, list entry and
// report, the question that makes the problem rows pending again, and a stop that the next
// verification goes on from.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <thread>
#include <vector>

#include "config/SettingsFile.h"
#include "db/DataModule.h"
#include "support/ByteFiles.h"
#include "support/FtpServerFixture.h"
#include "support/PgFixture.h"
#include "support/RecordingSink.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"
#include "ui/GuiHandOver.h"
#include "ui/TFrm_Srv_FileVerify.h"
#include "ui/support/UiHarness.h"

namespace {

class VerifyDialogTest : public PgTest {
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
        h.dataModule.Create();
    }

    void TearDown() override {
        dialog.reset();
        handOver.Close();
        for (std::thread& t : threads) t.join();
        PgTest::TearDown();
    }

    TFrm_Srv_FileVerify& Open() {
        DialogJobs jobs{handOver, [this](std::function<void()> job) { threads.emplace_back(std::move(job)); },
                        [] { return true; }, sink};
        const auto addEntry = [this](int kind, const QString& text) { entries.append({kind, text}); };
        dialog = std::make_unique<TFrm_Srv_FileVerify>(h.services, jobs, addEntry, nullptr);
        dialog->show();
        EXPECT_TRUE(WaitFor([&] { return Child<QComboBox>("ComboBox1")->count() == 2; }));
        return *dialog;
    }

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
    QList<std::pair<int, QString>> entries;
    QString accountDb;
};

TEST_F(VerifyDialogTest, OffersTheAccountSetsAndOnlyTheEnabledStores) {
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

TEST_F(VerifyDialogTest, VerifiesReportsAndSendsTheProblemRowsAgainAfterTheQuestion) {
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
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].first, EntryKind::kReminder);
    EXPECT_TRUE(entries[0].second.contains(QStringLiteral("备份校验完成"))) << entries[0].second.toStdString();
    EXPECT_EQ(h.info.questions, QStringList{QStringLiteral("有1条图文在存储上缺失副本，是否让服务重新备份这些图文？")});
    ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }));
    EXPECT_TRUE(
        h.info.infos[0].startsWith(QStringLiteral("已将1条图文重新排队，服务将重新备份它们！\n"
                                                  "存储上缺失副本、已重新排队的图文：账套7图文42（p42.jpg）")))
        << h.info.infos[0].toStdString();
    EXPECT_EQ(ReadPicRow(accountDb, 42).snd_state, 0);
    EXPECT_EQ(ReadPicRow(accountDb, 41).snd_state, 1);
    QTest::mouseClick(Child<QPushButton>("BitBtnReport"), Qt::LeftButton);
    ASSERT_EQ(h.shell.opened.size(), 1);
    EXPECT_TRUE(h.shell.opened[0].toLocalFile().endsWith(QStringLiteral(".csv")));
    SaveScreenshot(*dialog, QStringLiteral("verify_dialog_done.png"));
}

TEST_F(VerifyDialogTest, NoQuestionWhenEveryCopyIsFineOrTheAnswerIsNo) {
    Open();
    Start();
    ASSERT_TRUE(WaitUntilDone());
    EXPECT_TRUE(h.info.questions.isEmpty());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].first, EntryKind::kSuccess);
    ASSERT_TRUE(QFile::remove(ftp.PathOf(QStringLiteral("图文备份/p7.jpg"))));
    h.info.answer = false;
    Start();
    ASSERT_TRUE(WaitUntilDone());
    EXPECT_EQ(h.info.questions.size(), 1);
    EXPECT_EQ(ReadPicRow(accountDb, 7).snd_state, 1);
}

TEST_F(VerifyDialogTest, StopThenTheNextVerificationGoesOn) {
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
TEST_F(VerifyDialogTest, DifferingCopiesAreListedAndSentAgainOnlyWhenTicked) {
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

}  // namespace
