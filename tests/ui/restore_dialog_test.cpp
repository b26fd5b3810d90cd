// The restore dialog on the offscreen platform, against PostgreSQL and the real FTP server:
// a search for the pictures missing from the backup folder, the stores' holdings asked for
// the rows shown, the restore of the chosen row with its summary, list entry and report,
// and a target the restore refuses. Each test runs in both forms: the dialog doing the work
// in this process, and the dialog of a window attached to the service, which searches, asks
// its stores and restores over the real channel.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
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
#include "ui/attached/AttachedResets.h"
#include "ui/attached/AttachedRestorer.h"
#include "ui/filerestore/TFrm_Srv_FileRestore.h"
#include "ui/kit/GuiHandOver.h"
#include "ui/support/ServiceBehindChannel.h"
#include "ui/support/UiHarness.h"

namespace {

enum class Form { InProcess, Attached };

// Both forms start from the same data: 30 pictures whose files lie in the backup folder and on the
// FTP server, 450 older rows without files, and three files then removed from the backup folder.
// Searches therefore have answers known in advance.
class RestoreDialogTest : public PgTest, public ::testing::WithParamInterface<Form> {
public:
    static constexpr int kOldRows = 450;

    void SetUp() override {
        PgTest::SetUp();
        // A skip or failure in the base SetUp only returns from that function, so it has to be
        // checked here before the database is used.
        if (IsSkipped() || HasFailure()) return;
        h.setup.odbcDriver = QStringLiteral("PostgreSQL Unicode");
        ServiceSettings s;
        s.Bak_path = h.Path(QStringLiteral("bak/"));
        s.Restore_path = h.Path(QStringLiteral("restore/"));
        bak = s.Bak_path;
        ASSERT_TRUE(QDir().mkpath(s.Bak_path));
        ASSERT_TRUE(QDir().mkpath(ftp.PathOf(QStringLiteral("图文备份"))));
        ApplyFtpLogin(s, ftp, QStringLiteral("图文备份"));
        SaveDialogSettings(h.dir.path(), s);
        QList<PicRow> rows;
        for (int id = 1; id <= 30; ++id) {
            const QString name = QStringLiteral("p%1.jpg").arg(id);
            rows.append({.picfileid = id,
                         .filename = name,
                         .username = QStringLiteral("客户合同%1").arg(id),
                         .snd_state = 1,
                         .snd_times = 1,
                         .snd_date = QStringLiteral("2026-06-15 09:30:00")});
            // Each picture has two files, the second with the prefix l_, and both get bytes
            // derived from the id. A file brought back can thus be compared with the pattern of
            // its id.
            for (const QString& file : {name, QStringLiteral("l_") + name}) {
                ASSERT_TRUE(WriteFileBytes(s.Bak_path + file, PatternBytes(64, quint32(id))));
                ASSERT_TRUE(
                    WriteFileBytes(ftp.PathOf(QStringLiteral("图文备份/") + file), PatternBytes(64, quint32(id))));
            }
        }
        // Older pictures, long gone from the backup folder: more than one page of an answer.
        for (int id = 101; id <= 100 + kOldRows; ++id)
            rows.append({.picfileid = id,
                         .filename = QStringLiteral("old%1.jpg").arg(id),
                         .username = QStringLiteral("旧图%1").arg(id),
                         .snd_state = 1,
                         .snd_times = 1,
                         .snd_date = QStringLiteral("2020-01-15 09:30:00")});
        // Picture 5 loses both files and picture 6 only the first, so a search for missing files
        // must list exactly these two, the second with l_p6.jpg still present.
        for (const QString& file : {QStringLiteral("p5.jpg"), QStringLiteral("l_p5.jpg"), QStringLiteral("p6.jpg")})
            ASSERT_TRUE(QFile::remove(s.Bak_path + file));
        accountDb = CreateAccountSetDb(rows);
        const QString systemDb =
            CreateSystemDb({{.sysinfoid = 7, .accountname = QStringLiteral("总账"), .databasename = accountDb}});
        // The system database names the account set database, so only the former is configured.
        // This must be in place before the service or the data module is created below.
        h.values.db = {Pg().Server(), systemDb, Pg().user, Pg().password};
        h.values.databaseReady = true;
        // The attached form stops here without creating the data module of this process: the
        // dialog's work goes through the service behind the channel.
        if (GetParam() == Form::Attached) return void(attached = std::make_unique<ServiceBehindChannel>(h));
        h.dataModule.Create();
    }

    void TearDown() override {
        // Taken down from the user's side inwards: the dialog, then whatever a job could still be
        // waiting for (this thread or the service's answer), then the job threads. The service
        // goes only when no job uses its client, and the database last.
        dialog.reset();
        handOver.Close();
        if (attached) attached->DropClient();  // a job still waiting for an answer gets one now
        for (std::thread& t : threads) t.join();
        attached.reset();
        PgTest::TearDown();
    }

    // The list entries of the restores: the dialog's own, or the service's as the window got them.
    QList<std::pair<EntryKind, QString>> Entries() const {
        if (!attached) return entries;
        QList<std::pair<EntryKind, QString>> got;
        for (const ListEntry& entry : attached->WindowSink().Entries()) got.append({entry.kind, entry.text});
        return got;
    }

    void Open() {
        DialogJobs jobs{handOver, [this](std::function<void()> job) { threads.emplace_back(std::move(job)); },
                        [] { return true; }, sink};
        // These replacements make the dialog attached: resets and restores go through the client.
        // Left unset, the dialog does the work in this process.
        if (attached) {
            jobs.resets = std::make_shared<AttachedResets>(attached->Client());
            jobs.restorer = [this] { return std::make_shared<AttachedRestorer>(attached->Client()); };
        }
        // Collects the entries the dialog reports itself; in the attached form Entries() reads the
        // window's sink instead.
        const auto addEntry = [this](EntryKind kind, const QString& text) { entries.append({kind, text}); };
        dialog = std::make_unique<TFrm_Srv_FileRestore>(h.services, jobs, addEntry, nullptr);
        dialog->show();
        // The account sets arrive after the dialog is shown, so a search must not begin before the
        // box has its two items.
        ASSERT_TRUE(WaitFor([&] { return Child<QComboBox>("ComboBox1")->count() == 2; }));
    }

    template <typename Widget>
    Widget* Child(const char* name) {
        return dialog->findChild<Widget*>(QString::fromLatin1(name));
    }
    void Click(const char* name) { QTest::mouseClick(Child<QPushButton>(name), Qt::LeftButton); }
    // Every command runs on a job thread, so a click is followed by this wait; false means that
    // the dialog was still busy after 60 seconds.
    bool WaitUntilDone() {
        return WaitFor([&] { return !dialog->Busy(); }, 60000);
    }
    // A cell without an item, or outside the grid, reads as empty text, so a wrong row fails a
    // comparison instead of crashing the test.
    QString Cell(int row, int column) {
        const QTableWidgetItem* item = Child<QTableWidget>("Grid_Rows")->item(row, column);
        return item ? item->text() : QString();
    }

    UiHarness h;
    FtpServerFixture ftp;
    GuiHandOver handOver;
    RecordingSink sink;
    // Every job started by the dialog is kept here until TearDown joins it; destroying a
    // std::thread that is still joinable would end the process.
    std::vector<std::thread> threads;
    std::unique_ptr<TFrm_Srv_FileRestore> dialog;
    QList<std::pair<EntryKind, QString>> entries;
    QString accountDb;
    QString bak;
    std::unique_ptr<ServiceBehindChannel> attached;
};

TEST_P(RestoreDialogTest, FindsTheMissingPicturesAsksTheStoresAndBringsTheChosenOneBack) {
    Open();
    QTableWidget* grid = Child<QTableWidget>("Grid_Rows");
    EXPECT_TRUE(grid->isColumnHidden(5));   // the netdisk is not enabled
    EXPECT_FALSE(grid->isColumnHidden(6));  // the FTP server is
    EXPECT_EQ(Child<QComboBox>("ComboTarget")->currentText(), QDir::toNativeSeparators(bak));
    Child<QCheckBox>("CheckBoxMissing")->setChecked(true);
    // The 450 older pictures are missing from the backup folder as well; the name keeps them out
    // and leaves pictures 5 and 6.
    Child<QLineEdit>("Edit_Name")->setText(QStringLiteral("客户合同"));
    Click("BitBtnSearch");
    ASSERT_TRUE(WaitUntilDone());
    ASSERT_EQ(grid->rowCount(), 2) << dialog->Summary().toStdString();
    EXPECT_EQ(Cell(0, 0), QStringLiteral("总账"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("客户合同5"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("p5.jpg"));
    EXPECT_EQ(Cell(0, 3), QStringLiteral("2026-06-15 09:30"));
    EXPECT_EQ(Cell(1, 4), QStringLiteral("l_p6.jpg"));  // only what the backup folder still holds
    EXPECT_EQ(Cell(0, 6), QStringLiteral("未查询"));

    Click("BitBtnCheck");
    ASSERT_TRUE(WaitUntilDone());
    // The FTP server still has every file, so picture 5 is now reported as held and the files of
    // picture 6 include the one the folder lacks.
    EXPECT_EQ(Cell(0, 6), QStringLiteral("有"));
    EXPECT_EQ(Cell(1, 4), QStringLiteral("p6.jpg、l_p6.jpg"));
    SaveScreenshot(*dialog, QStringLiteral("restore_dialog.png"));

    // Row 1 is picture 6. Row 0 is left alone, so p5.jpg must still be missing afterwards.
    grid->selectRow(1);
    Click("BitBtnRestoreChosen");
    ASSERT_TRUE(WaitUntilDone());
    EXPECT_TRUE(dialog->Summary().contains(QStringLiteral("共1条：已找回1条（ftp服务器1条），未找回0条")))
        << dialog->Summary().toStdString();
    EXPECT_EQ(ReadFileBytes(bak + QStringLiteral("p6.jpg")), PatternBytes(64, 6));
    EXPECT_FALSE(QFile::exists(bak + QStringLiteral("p5.jpg")));
    // The entry may arrive after the dialog has finished, in the attached form through the
    // channel, so it is waited for.
    ASSERT_TRUE(WaitFor([&] { return Entries().size() == 1; }));
    EXPECT_EQ(Entries()[0].first, EntryKind::Success);
    EXPECT_TRUE(Entries()[0].second.startsWith(QStringLiteral("找回图文：共1条"))) << Entries()[0].second.toStdString();
    // The row was created with state 1; the restore must bring back the file without changing the
    // picture's backup state.
    EXPECT_EQ(ReadPicRow(accountDb, 6).snd_state, 1);
    Click("BitBtnReport");
    if (GetParam() == Form::InProcess) {
        ASSERT_EQ(h.shell.opened.size(), 1);
        EXPECT_TRUE(h.shell.opened[0].toLocalFile().endsWith(QStringLiteral(".csv")));
    } else {
        // The service's report is shown here, row by row; nothing of its folder is opened.
        ASSERT_TRUE(WaitFor([&] { return Child<QPlainTextEdit>("Memo_Report") != nullptr; }));
        const QString report = Child<QPlainTextEdit>("Memo_Report")->toPlainText();
        EXPECT_TRUE(report.contains(QStringLiteral("p6.jpg"))) << report.toStdString();
        EXPECT_TRUE(h.shell.opened.isEmpty());
    }

    // This folder lies beside bak and restore, not below either, so the restore has to refuse it.
    // Restoring all would include picture 5, so its continued absence shows that nothing was
    // brought back, and the refusal is entered as a reminder, not a failure.
    Child<QComboBox>("ComboTarget")->setCurrentText(h.Path(QStringLiteral("elsewhere")));
    Click("BitBtnRestoreAll");
    ASSERT_TRUE(WaitUntilDone());
    EXPECT_TRUE(dialog->Summary().contains(QStringLiteral("只能找回到备份文件夹、恢复文件夹或它们下面的文件夹")))
        << dialog->Summary().toStdString();
    EXPECT_FALSE(QFile::exists(bak + QStringLiteral("p5.jpg")));
    ASSERT_TRUE(WaitFor([&] { return Entries().size() == 2; }));
    EXPECT_EQ(Entries().last().first, EntryKind::Reminder);
}

// A search finds more rows than one answer of the service carries: every row is listed, in order.
TEST_P(RestoreDialogTest, ListsEveryRowOfALargeSearch) {
    Open();
    // The missing filter stays off here; the name alone selects the 450 older rows.
    Child<QLineEdit>("Edit_Name")->setText(QStringLiteral("旧图"));
    Click("BitBtnSearch");
    ASSERT_TRUE(WaitUntilDone());
    ASSERT_EQ(Child<QTableWidget>("Grid_Rows")->rowCount(), kOldRows) << dialog->Summary().toStdString();
    EXPECT_EQ(Cell(0, 2), QStringLiteral("old101.jpg"));
    // The ids run from 101 to 100 + 450, so the last row must be old550.jpg; a page lost, repeated
    // or out of order would break the count or one of the ends.
    EXPECT_EQ(Cell(kOldRows - 1, 2), QStringLiteral("old%1.jpg").arg(100 + kOldRows));
    EXPECT_TRUE(dialog->Summary().startsWith(QStringLiteral("找到%1条已备份的图文。").arg(kOldRows)));
}

}  // namespace

// Runs every test of the fixture once per form. The name function makes the form readable in the
// test's name, where there would otherwise be an index.
INSTANTIATE_TEST_SUITE_P(BothForms, RestoreDialogTest, ::testing::Values(Form::InProcess, Form::Attached),
                         [](const ::testing::TestParamInfo<Form>& info) {
                             return info.param == Form::InProcess ? "InProcess" : "Attached";
                         });
