#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "ui/kit/DialogJobs.h"
#include "update/UpdateCheck.h"

class ClickLabel;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QTextDocument;
class UpdateChecks;
struct UiServices;
struct UpdateCheckResult;

// "在线升级": checks the update server when shown and on "立即检测(&U)", shows the newest
// release and its notes, and on "立即升级(&U)" downloads the upgrader and closes the program,
// whose exit starts it. The check and the download run as jobs of the opener (the main
// window); every effect on the dialog goes through the opener's hand-over and is dropped once
// the dialog is gone. The update flag (ProcessValues::updateFlag) is false only while a download
// runs or after one succeeded: then the program is about to close for the upgrade.
class TFrm_PC_UpdateVer : public QDialog {
public:
    static constexpr int kClientWidth = 394;
    static constexpr int kClientHeight = 481;

    // closeProgram: the program's close request, made once the upgrader is downloaded.
    TFrm_PC_UpdateVer(UiServices& services, DialogJobs jobs, std::function<void()> closeProgram, QWidget& owner);

    // A window of the system's service: the service checks; where the package manager
    // installs the new release the dialog says how and offers no download. Before it is shown.
    void SetServiceChecks(std::shared_ptr<UpdateChecks> checks) { checks_ = std::move(checks); }

    void BitBtn1Click();  // check again, or download
    void BitBtn2Click();  // cancel: a running download aborts at its next progress report

    UpdateCheck::Status Status() const { return status_; }

    // Controls, for the tests.
    QLabel* Msg() const { return LB_Msg; }
    QLabel* OldVer() const { return LB_OldVer; }
    QLabel* NewVer() const { return LB_NewVer; }
    QLabel* Title() const { return LB_Title; }
    QTextBrowser* Content() const { return LB_Content; }
    QProgressBar* ProgressBar() const { return PB_Progress; }
    QLabel* ProgressText() const { return LB_Progress; }
    QPushButton* UpgradeButton() const { return BitBtn1; }
    QPushButton* CancelButton() const { return BitBtn2; }

    // The release notes with their headings in bold: a line "增加：", "优化：", "修正：" (3
    // characters) or "未知" (2) and the first 14 characters of a line holding "正式版发布！",
    // each at the first place its text is found in the notes.
    static void EmphasiseNotes(QTextDocument& notes);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // Building (TFrm_PC_UpdateVer_Layout.cpp).
    void SetupControls();
    QWidget* SetupHeader();
    QWidget* SetupButtons();
    void SetupLinks(QWidget* row);

    void StartCheck();
    // The service's check and download (TFrm_PC_UpdateVer_Service.cpp).
    void StartServiceCheck();
    void StartServiceDownload();
    void ShowServiceDownloadEnd(const QString& outcome, bool started, const QString& applyText);
    void ShowResult(UpdateCheck::Status status, const UpdateInfo& info);
    void ShowServiceResult(const UpdateCheckResult& result);
    void ShowNotes(const QString& content);
    QString CurrentVersionText() const;

    void StartDownload();
    void ShowDownloadStart();
    void ShowDownloadProgress(qint64 length, qint64 count, qint64 elapsedMs);
    void ShowDownloadEnd(const QString& outcome);
    bool Downloading() const;

    void LB_CopyRight_SClick();
    void LB_OfficialURLClick();
    void LB_ContentLinkClick(const QUrl& url);

    UiServices& services_;
    DialogJobs jobs_;
    std::function<void()> closeProgram_;
    std::shared_ptr<UpdateChecks> checks_;
    UpdateCheck::Status status_ = UpdateCheck::Status::NoResult;
    bool closeForUpgrade_ = false;

    QLabel* LB_Msg = nullptr;
    QLabel* LB_OldVer = nullptr;
    QLabel* LB_NewVer = nullptr;
    QLabel* LB_Title = nullptr;
    QTextBrowser* LB_Content = nullptr;
    QProgressBar* PB_Progress = nullptr;
    QLabel* LB_Progress = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    ClickLabel* LB_CopyRight_S = nullptr;
    ClickLabel* LB_OfficialURL = nullptr;
};
