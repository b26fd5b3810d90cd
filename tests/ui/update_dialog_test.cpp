// The update dialog against the update server of the HTTPS fake, with a signing key made for
// the test; the upgrader is recorded, never started.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include "base/ProcessValues.h"
#include "db/DataModule.h"
#include "notice/NoticeCenter.h"
#include "notice/NoticeSettings.h"
#include "support/ByteFiles.h"
#include "support/HttpTestSupport.h"
#include "support/NoticePeers.h"
#include "support/QtPrinters.h"
#include "support/UpdateRelease.h"
#include "transfer/Clock.h"
#include "ui/main/TFrm_Main.h"
#include "ui/support/LiteralText.h"
#include "ui/support/UiHarness.h"
#include "ui/update/TFrm_PC_UpdateVer.h"

namespace {

// Fixture that joins the fake server, a fresh signing key and a main window. A test publishes a
// release, opens the dialog through the window's command and reads the outcome from the dialog,
// the recorded messages, the launcher and the upgrader file. The order of the members matters: the
// window is destroyed first, then the harness, and the fake server last, so nothing is left
// talking to a server that is gone.
class UpdateDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a fake that did not get a
        // port is reported here and not as a row of timeouts.
        ASSERT_GT(fake.Port(), 0);
        fake.ApplyTo(h.setup);
        // The dialog checks downloads against this key, which makes key the signer whose upgraders
        // are accepted; a second key made in a test stands for a wrong signer.
        h.setup.updatePublicKey = key.PublicKeyBase64();
        h.values.webAddress = fake.BaseUrl();
        h.dataModule.Create();
        window = std::make_unique<TFrm_Main>(h.services, *h.dataModule.Get());
    }
    // Sets the release information alone. A test that goes on to download calls PublishUpgrader as
    // well.
    void Publish(const QString& info) const { SetUpdateRelease(fake, UpdateReleaseFiles().Info(info)); }
    // Adds the program and its signature to the release. Tests call it after Publish and still
    // find the published information, and call it again to exchange the signature.
    void PublishUpgrader(const QByteArray& signature) const {
        SetUpdateRelease(fake, UpdateReleaseFiles().Program(program).Signature(signature));
    }
    // Opens the dialog from the menu command and waits for its check to end.
    TFrm_PC_UpdateVer* OpenChecked() {
        window->UpdateCommand();
        // The command returns with the dialog already on screen, so it can be looked up without
        // waiting.
        TFrm_PC_UpdateVer* dialog = OpenDialog();
        if (!dialog) return nullptr;
        // The old version's label ends in a full-width colon until the check fills in the version,
        // so that ending means "not done yet". The overlay must be gone too, or the test would act
        // on a covered dialog. A timeout gives nullptr, which callers test before use.
        const bool checked =
            WaitFor([&] { return h.wait.Shield() == nullptr && !dialog->OldVer()->text().endsWith(u'：'); });
        return checked ? dialog : nullptr;
    }
    // Finds the visible dialog among the top-level widgets. A hidden one counts as closed, so
    // waiting for nullptr works whether or not the object has been deleted yet.
    static TFrm_PC_UpdateVer* OpenDialog() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = dynamic_cast<TFrm_PC_UpdateVer*>(w); d && d->isVisible()) return d;
        }
        return nullptr;
    }

    HttpsFakeFixture fake;
    ReleaseSigningKey key;
    UiHarness h;
    std::unique_ptr<TFrm_Main> window;
    // A short shell script header of 17 bytes followed by 200 KiB of pattern, 204817 bytes in all.
    // The launcher records starts and runs nothing, so the content matters just for the signature
    // and the comparison on disk.
    QByteArray program = QByteArray("#!/bin/sh\nexit 0\n") + PatternBytes(200 * 1024);
};

TEST_F(UpdateDialogTest, TheSameReleaseIsCurrentAndTheButtonIsOff) {
    // Version 37 counts as the running release and 38, used in the other tests, as newer. The
    // title is the build number that the labels show.
    Publish(QStringLiteral(R"({"version":37,"title":"2026061501","content":"2026正式版发布！欢迎使用"})"));
    TFrm_PC_UpdateVer* dialog = OpenChecked();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("在线升级"));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->Status(), UpdateCheck::Status::Current);
    EXPECT_EQ(dialog->Msg()->text(), QStringLiteral("    当前已经是最新版本！"));
    EXPECT_FALSE(dialog->UpgradeButton()->isEnabled());
    EXPECT_EQ(dialog->OldVer()->text(), QStringLiteral("当前版本：V1.5(Build2026061501)"));
    EXPECT_EQ(dialog->NewVer()->text(), QStringLiteral("最新版本：V1.5(Build2026061501)"));
    EXPECT_EQ(dialog->Title()->text(), QStringLiteral("2026061501升级内容："));
    // Besides the overlay OpenChecked waited for, none may remain on the panel either.
    EXPECT_EQ(h.wait.PanelOverlay(), nullptr);
    dialog->CancelButton()->click();
    EXPECT_TRUE(WaitFor([&] { return OpenDialog() == nullptr; }));
}

TEST_F(UpdateDialogTest, ANewerReleaseShowsItsNotesWithTheFirstHeadingOfEachKindInBold) {
    // The version comes as a string here and as a number in the tests around it; both are
    // accepted. In a raw literal \n stays two characters, which the JSON parser then turns into a
    // line break.
    Publish(
        QStringLiteral(R"({"version":"38","title":"2026070101",)"
                       R"("content":"增加：\n1. 自动重试\n增加：\n优化：\n2. 详见 https://www.example.com/notes"})"));
    TFrm_PC_UpdateVer* dialog = OpenChecked();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Status(), UpdateCheck::Status::Newer);
    EXPECT_EQ(dialog->Msg()->text(), QStringLiteral("    发现新版本，请您及时升级......"));
    EXPECT_EQ(dialog->NewVer()->text(), QStringLiteral("最新版本：V1.5(Build2026070101)"));
    EXPECT_TRUE(dialog->UpgradeButton()->isEnabled());
    EXPECT_EQ(dialog->UpgradeButton()->text(), QStringLiteral("立即升级(&U)"));

    QTextDocument* notes = dialog->Content()->document();
    QList<bool> bold;  // weight of the first character of every "增加：" / "优化：" in order
    for (const QString& heading : {QStringLiteral("增加："), QStringLiteral("优化：")}) {
        // Each search starts from the last match, and a null cursor ends the loop when nothing
        // more is found.
        for (QTextCursor c = notes->find(heading); !c.isNull(); c = notes->find(heading, c)) {
            QTextCursor first(notes);
            // charFormat() describes the character before the cursor, so the cursor goes one past
            // the start of the heading to read its first character.
            first.setPosition(c.selectionStart() + 1);
            bold << (first.charFormat().fontWeight() == QFont::Bold);
        }
    }
    // The list is ordered by heading and not by place in the notes: the two "增加：" give bold and
    // plain, the single "优化：" gives bold.
    EXPECT_EQ(bold, (QList<bool>{true, false, true}));
    // Formatting the headings moves a cursor through the text. Position 0 means the reader begins
    // at the top of the notes.
    EXPECT_EQ(dialog->Content()->textCursor().position(), 0);
    EXPECT_TRUE(dialog->Content()->toHtml().contains(QStringLiteral("href=\"https://www.example.com/notes\"")));
}

// The update server's title and notes are its text, shown as written: markup in them makes
// no hidden link and no bold type. An address in the notes is a link, to itself only.
TEST_F(UpdateDialogTest, MarkupInTheServersTitleAndNotesIsShownLiterally) {
    const QString markup = QStringLiteral(R"(<a href="https://evil.example/x">x</a><b>y</b>)");
    // The quotes in the markup are escaped so that the answer stays valid JSON. arg() fills both
    // places marked %1, which puts the same markup into the title and the notes.
    Publish(QStringLiteral(R"({"version":38,"title":"%1","content":"%1\n详见 https://www.example.com/notes"})")
                .arg(QString(markup).replace(u'"', QStringLiteral("\\\""))));
    TFrm_PC_UpdateVer* dialog = OpenChecked();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->Status(), UpdateCheck::Status::Newer);

    EXPECT_EQ(dialog->NewVer()->text(), QStringLiteral("最新版本：V1.5(Build") + markup + u')');
    EXPECT_EQ(dialog->Title()->text(), markup + QStringLiteral("升级内容："));
    // A QLabel guesses by default whether its text is rich text, and this markup would be taken
    // for it. Plain text format has to be set for the tags to show as typed.
    for (QLabel* label : {dialog->NewVer(), dialog->Title()}) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        EXPECT_TRUE(ShownLiterally(*label)) << label->text().toStdString();
    }

    QTextDocument* notes = dialog->Content()->document();
    EXPECT_TRUE(notes->toPlainText().startsWith(markup + u'\n')) << notes->toPlainText().toStdString();
    QStringList links;
    // A fragment is a run of characters with one format, so walking the fragments of all blocks
    // covers every link and every bold run in the notes.
    for (QTextBlock block = notes->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            EXPECT_NE(fragment.charFormat().fontWeight(), QFont::Bold) << fragment.text().toStdString();
            if (fragment.charFormat().isAnchor()) {
                // The target must equal the visible text, so a reader sees where a link leads.
                EXPECT_EQ(fragment.charFormat().anchorHref(), fragment.text());
                links << fragment.text();
            }
        }
    }
    // The address inside the tag becomes a link as well, because it stands in the visible text
    // like the one in the last line. It ends before the quote, and the "x" between the tags gets
    // no link.
    EXPECT_EQ(links,
              (QStringList{QStringLiteral("https://evil.example/x"), QStringLiteral("https://www.example.com/notes")}));
}

TEST_F(UpdateDialogTest, AnAnswerWithoutVersionIsUnknownAndTheButtonChecksAgain) {
    // Valid JSON with a title and notes but no version: without a version there is nothing to
    // compare, so the whole answer counts as no result.
    Publish(QStringLiteral(R"({"title":"2026070101","content":"x"})"));
    TFrm_PC_UpdateVer* dialog = OpenChecked();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Status(), UpdateCheck::Status::NoResult);
    EXPECT_EQ(dialog->Msg()->text(), QStringLiteral("    网络错误或更新文件不存在！"));
    EXPECT_EQ(dialog->NewVer()->text(), QStringLiteral("最新版本：未知"));
    // The title falls back to the running build 2026061501; the server's 2026070101 is not taken
    // from an answer that was rejected.
    EXPECT_EQ(dialog->Title()->text(), QStringLiteral("2026061501升级内容："));
    EXPECT_EQ(dialog->Content()->toPlainText(), QStringLiteral("未知"));
    EXPECT_EQ(dialog->UpgradeButton()->text(), QStringLiteral("立即检测(&U)"));

    // The release is exchanged while the dialog stays open, so the change of status can come just
    // from the second check that the button starts.
    Publish(QStringLiteral(R"({"version":38,"title":"2026070101","content":"x"})"));
    dialog->UpgradeButton()->click();
    EXPECT_TRUE(WaitFor([&] { return dialog->Status() == UpdateCheck::Status::Newer; }));
    EXPECT_EQ(fake.Requests(QStringLiteral("update_program")).size(), 0) << "checking never downloads";
}

TEST_F(UpdateDialogTest, ASignedDownloadClosesTheProgramWithoutAQuestionAndStartsTheUpgrader) {
    Publish(QStringLiteral(R"({"version":38,"title":"2026070101","content":"x"})"));
    // The signature is made over the program's bytes together with version 38, the one announced
    // in the release information.
    PublishUpgrader(key.SignatureFile(program, 38));
    TFrm_PC_UpdateVer* dialog = OpenChecked();
    ASSERT_NE(dialog, nullptr);
    dialog->UpgradeButton()->click();
    // Download, signature check and the start of the exit all happen within this wait, hence the
    // longer bound.
    ASSERT_TRUE(WaitFor([&] { return window->IsQuitting(); }, 20000));
    EXPECT_EQ(OpenDialog(), nullptr);
    EXPECT_TRUE(h.info.questions.isEmpty()) << "an upgrade pending skips the exit question";
    EXPECT_TRUE(h.info.infos.isEmpty());
    // The file on disk must match the published program byte for byte, and the launcher must have
    // been given exactly that path.
    EXPECT_EQ(ReadFileBytes(h.values.updateProgramPath), program);
    EXPECT_EQ(h.launcher.Started(), QStringList{h.values.updateProgramPath});
}

TEST_F(UpdateDialogTest, AnUpgraderThatFailsTheCheckIsDeletedReportedAndNeverStarted) {
    Publish(QStringLiteral(R"({"version":38,"title":"2026070101","content":"x"})"));
    // The signature is well formed and fits the program and version; the signer alone is wrong.
    // The refusal can therefore come from nothing but the key.
    ReleaseSigningKey otherKey;
    PublishUpgrader(otherKey.SignatureFile(program, 38));
    TFrm_PC_UpdateVer* dialog = OpenChecked();
    ASSERT_NE(dialog, nullptr);
    dialog->UpgradeButton()->click();
    ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }, 20000));
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("网络错误或更新文件不存在！")});
    // The message box comes before the dialog is usable again, so the button is waited for
    // separately.
    EXPECT_TRUE(WaitFor([&] { return dialog->UpgradeButton()->isEnabled(); }));
    EXPECT_EQ(dialog->UpgradeButton()->text(), QStringLiteral("立即升级(&U)"));
    EXPECT_FALSE(dialog->ProgressBar()->isVisible());
    EXPECT_FALSE(QFile::exists(h.values.updateProgramPath));
    EXPECT_FALSE(window->UpgradePending());
    dialog->CancelButton()->click();
    // The exit is answered with no, so the window stays. That the question appears at all shows
    // that the refused download left no upgrade pending.
    h.info.answer = false;
    window->ExitCommand();
    EXPECT_EQ(h.info.questions, QStringList{QStringLiteral("是否确定退出系统？")});
    EXPECT_TRUE(h.launcher.Started().isEmpty());
}

// The notices hear of both ends of a download: an upgrader that fails its check as a problem,
// then one that passes it as news.
TEST_F(UpdateDialogTest, ARefusedUpgraderAndThenAnAcceptedOneAreToldToTheNotices) {
    const RobotFake robots(fake);
    NoticeSettings notices;
    notices.webhookUrl = robots.WebhookUrl();
    // The settings have to be on disk before Reload(), which is what brings the webhook address
    // into the notice center.
    SaveNoticeSettings(h.values.programFolder, notices);
    SystemClock clock;
    NoticeCenter center(h.values.programFolder, h.setup, clock, nullptr, [] {
        return NoticeIdentity{QStringLiteral("澄枫映册助手1.5"), QStringLiteral("srv-01"), QStringLiteral("客户")};
    });
    center.Reload();
    // The window was made in SetUp, before this pointer was set, so it has to look the notices up
    // in h.services when it needs them.
    h.services.notices = &center;
    Publish(QStringLiteral(R"({"version":38,"title":"2026070101","content":"x"})"));
    ReleaseSigningKey otherKey;
    PublishUpgrader(otherKey.SignatureFile(program, 38));
    TFrm_PC_UpdateVer* dialog = OpenChecked();
    ASSERT_NE(dialog, nullptr);
    dialog->UpgradeButton()->click();
    ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }, 20000));
    // click() does nothing on a disabled button, so the second attempt has to wait until the first
    // has given the button back.
    ASSERT_TRUE(WaitFor([&] { return dialog->UpgradeButton()->isEnabled(); }));
    // Same program and version, now signed by the accepted key; the signature is all that differs
    // between the two attempts.
    PublishUpgrader(key.SignatureFile(program, 38));
    dialog->UpgradeButton()->click();
    ASSERT_TRUE(WaitFor([&] { return window->IsQuitting(); }, 20000));
    // Notices go out in the background. Reading the robot's documents before the queue is empty
    // could miss the second one.
    ASSERT_TRUE(center.WaitUntilEmpty(20000));
    // The notice center is local to this test, while the window lives on until the fixture is
    // destroyed. The pointer is cleared so that it does not outlast its target.
    h.services.notices = nullptr;

    const QList<QJsonObject> documents = robots.WebhookDocuments();
    // Two attempts give two documents, in the order in which they happened; the checks below
    // depend on that order.
    ASSERT_EQ(documents.size(), 2);
    EXPECT_EQ(documents[0].value(u"event").toString(), QStringLiteral("update_refused"));
    EXPECT_EQ(documents[0].value(u"level").toString(), QStringLiteral("problem"));
    EXPECT_EQ(documents[0].value(u"title").toString(),
              QStringLiteral("澄枫映册助手1.5：新版本未能升级：网络错误或更新文件不存在！（原因见错误日志）"));
    EXPECT_EQ(documents[1].value(u"event").toString(), QStringLiteral("update_applied"));
    EXPECT_EQ(documents[1].value(u"level").toString(), QStringLiteral("info"));
    EXPECT_EQ(documents[1].value(u"title").toString(),
              QStringLiteral("澄枫映册助手1.5：新版本已下载并通过校验，程序退出后开始升级"));
}

// The update flag is false from the start of a download until its failure box is dismissed;
// a file found at the upgrader's place then (put there by someone else, or one that could not
// be removed) is no pending upgrade: the exit asks its question and starts nothing.
TEST_F(UpdateDialogTest, AFileAtTheUpgradersPlaceIsNeverStarted) {
    // The file holds a complete program, so the exit cannot be turning it down for its content:
    // the flag alone decides.
    ASSERT_TRUE(WriteFileBytes(h.values.updateProgramPath, program));
    h.values.updateFlag = false;
    EXPECT_FALSE(window->UpgradePending());
    // The question is answered with yes, so the exit runs to its end and would reach the launcher
    // if an upgrade were pending.
    h.info.answer = true;
    window->ExitCommand();
    EXPECT_EQ(h.info.questions, QStringList{QStringLiteral("是否确定退出系统？")});
    ASSERT_TRUE(WaitFor([&] { return window->IsQuitting(); }, 20000));
    EXPECT_TRUE(h.launcher.Started().isEmpty());
}

TEST_F(UpdateDialogTest, DuringADownloadAltF4IsSwallowedAndCancelLeavesNothingBehind) {
    Publish(QStringLiteral(R"({"version":38,"title":"2026070101","content":"x"})"));
    PublishUpgrader(key.SignatureFile(program, 38));
    // The server holds the program back for 20 seconds, which keeps the dialog in its downloading
    // state while the checks below run.
    fake.Fail(FakeFault(QStringLiteral("update_program"), QStringLiteral("hang"), {{QStringLiteral("ms"), 20000}}));
    TFrm_PC_UpdateVer* dialog = OpenChecked();
    ASSERT_NE(dialog, nullptr);
    dialog->UpgradeButton()->click();
    // The caption tells that the download has begun. Pressing keys earlier would test the idle
    // dialog, which Alt+F4 does close.
    ASSERT_TRUE(WaitFor([&] { return dialog->UpgradeButton()->text() == QStringLiteral("正在下载(&U)"); }));
    EXPECT_FALSE(dialog->UpgradeButton()->isEnabled());
    EXPECT_TRUE(dialog->ProgressBar()->isVisible());
    // Two ways to close are tried, the key and a direct close(); the short wait after them lets a
    // close that was accepted take effect before the check.
    QTest::keyClick(dialog, Qt::Key_F4, Qt::AltModifier);
    dialog->close();
    QTest::qWait(100);
    EXPECT_EQ(OpenDialog(), dialog) << "a download cannot be closed away";

    dialog->CancelButton()->click();
    EXPECT_TRUE(WaitFor([&] { return OpenDialog() == nullptr; }));
    // A transfer that ends late could still write its file or report an error. The wait gives it
    // time to do so before the checks that nothing came of it.
    QTest::qWait(2500);  // the aborted transfer ends on its own
    EXPECT_FALSE(QFile::exists(h.values.updateProgramPath));
    EXPECT_FALSE(window->UpgradePending());
    EXPECT_TRUE(h.info.infos.isEmpty()) << "a cancel shows nothing";
}

// The exit (here a session end) cancels a download that the server holds up; the program ends
// well within the exit's bound, and nothing is left to start.
TEST_F(UpdateDialogTest, TheExitCancelsARunningDownload) {
    Publish(QStringLiteral(R"({"version":38,"title":"2026070101","content":"x"})"));
    PublishUpgrader(key.SignatureFile(program, 38));
    // The delay of 60 seconds is far above the 15 allowed below, so the test can pass just when
    // the download is cut short and not waited out.
    fake.Fail(FakeFault(QStringLiteral("update_program"), QStringLiteral("hang"), {{QStringLiteral("ms"), 60000}}));
    TFrm_PC_UpdateVer* dialog = OpenChecked();
    ASSERT_NE(dialog, nullptr);
    dialog->UpgradeButton()->click();
    ASSERT_TRUE(WaitFor([&] { return dialog->UpgradeButton()->text() == QStringLiteral("正在下载(&U)"); }));
    // Gives the request time to reach the server, so that the exit meets a transfer under way.
    QTest::qWait(500);
    QElapsedTimer took;
    took.start();
    window->EndSession();
    EXPECT_EQ(window->EndBackground(), QString());
    // Destroying the window belongs to the measured time, since it must not block on the transfer
    // either. The dialog pointer is not used after this.
    window.reset();
    EXPECT_LT(took.elapsed(), 15000);
    EXPECT_FALSE(QFile::exists(h.values.updateProgramPath));
    EXPECT_TRUE(h.launcher.Started().isEmpty());
}

TEST_F(UpdateDialogTest, AltF4BeforeADownloadClosesAndNoWebAddressMeansNoCheck) {
    Publish(QStringLiteral(R"({"version":37,"title":"2026061501","content":"x"})"));
    TFrm_PC_UpdateVer* dialog = OpenChecked();
    ASSERT_NE(dialog, nullptr);
    // The counterpart of the download case: with the check done and no transfer running, the same
    // key closes the dialog.
    QTest::keyClick(dialog, Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return OpenDialog() == nullptr; }));

    // Forgets the requests of the first check, so that the count of 0 below speaks for the second
    // opening alone. The address is cleared with the window already made, so it is read when the
    // dialog opens.
    fake.Reset();
    h.values.webAddress.clear();
    window->UpdateCommand();
    // OpenDialog is used instead of OpenChecked, which waits for a check to end; here none is
    // started.
    dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Msg()->text(), QStringLiteral("    未设置官方网站地址，无法检测新版本！"));
    EXPECT_EQ(dialog->UpgradeButton()->text(), QStringLiteral("立即检测(&U)"));
    // A request sent by mistake would go out in the background, so it gets a moment to arrive
    // before the count.
    QTest::qWait(300);
    EXPECT_EQ(fake.Requests().size(), 0);
    SaveScreenshot(*dialog, QStringLiteral("update_dialog.png"));
    dialog->CancelButton()->click();
}

}  // namespace
