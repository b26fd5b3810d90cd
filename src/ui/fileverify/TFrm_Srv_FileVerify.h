#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "config/ServiceSettings.h"
#include "transfer/StatusTexts.h"
#include "ui/fileverify/BackupVerifier.h"
#include "ui/kit/DialogJobs.h"
#include "verify/VerifyRequeue.h"
#include "verify/VerifyRun.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
struct UiServices;

// The verification dialog ("校验备份"): which account set (or all), which of the stores that
// config.ini enables, and how deep (presence and size; the content of a share of the rows;
// the content of every row). The verification runs as a job of the main window with a
// progress bar in rows per second and a stop button; a verification of the same scope that
// stopped before goes on where it stopped, unless "从头开始" is ticked. At the end the
// summary shows here and in the transfer list. When rows have a copy missing the dialog asks
// whether to back them up again; rows whose copies only differ (the stored copy may be the
// good one) are listed below, each to be ticked and sent again on purpose: the dialog says
// that the stored copy is then replaced, and the stores keep it beside the new one under
// its dated name.
//
// It may open while the service runs: it only reads, on connections and logins of its own,
// and its re-queue is one update per account set that the worker simply picks up. In a
// window attached to the system's service the service does the work (BackupVerifier) and
// the report's rows are shown here.
//
// Controls carry their member names as object names (ComboBox1, CheckBoxBaidu, ...).
class TFrm_Srv_FileVerify : public QDialog {
public:
    // addEntry: a transfer-list entry (and its backup-log record) of the given kind.
    using EntryAdder = std::function<void(EntryKind kind, const QString& text)>;

    TFrm_Srv_FileVerify(UiServices& services, DialogJobs jobs, EntryAdder addEntry, QWidget* owner);
    ~TFrm_Srv_FileVerify() override;

    // Handlers.
    void BitBtnStartClick();
    void BitBtnStopClick();
    void BitBtnReportClick();
    void BitBtnResendClick();

    bool Running() const { return running_; }
    QString Summary() const;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;  // a running verification is asked to stop; its job ends on its own

private:
    // Building (TFrm_Srv_FileVerify_Layout.cpp).
    void SetupHeader();
    void SetupChoices();
    QWidget* SetupDepth(QWidget* parent);
    void SetupProgress();
    void SetupDiffering();
    void SetupButtons();

    QList<std::pair<QCheckBox*, StoreKind>> StoreBoxes() const;
    void FormShow();
    void FillAccountSets();
    VerifyRequest MakeRequest() const;
    void ShowStores(const QList<StoreKind>& ready, const QString& why);
    void RefreshResumeHint();
    void ShowResumeHint(const std::optional<qint64>& rows);
    void SetRunning(bool running);
    void ShowProgress(const VerifyProgress& progress);
    void Finished(const VerifyOutcome& outcome, const VerifyRequest& request, const std::optional<qint64>& resumable);
    void ShowReport(const QStringList& lines);
    void OfferRequeue(const VerifyOutcome& outcome, const VerifyRequest& request);
    void ShowDiffering(const QList<ProblemRow>& rows);
    void ShowDifferingCount();
    // Makes the rows pending on a job; done(result) runs on the window thread.
    void Requeue(const QList<VerifyAccountSet>& accountSets, const QList<ProblemRow>& rows,
                 std::function<void(const RequeueResult&)> done);

    UiServices& services_;
    DialogJobs jobs_;
    EntryAdder addEntry_;
    bool shownOnce_ = false;
    std::shared_ptr<BackupVerifier> verifier_;
    QList<StoreKind> readyStores_;
    bool running_ = false;
    qint64 hintsAsked_ = 0;
    QString reportPath_;
    QList<VerifyAccountSet> lastAccountSets_;  // of the verification the differing rows are from
    QList<ProblemRow> differing_;              // as listed in List_Differing

    QLabel* LB_Msg = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QCheckBox* CheckBoxBaidu = nullptr;
    QCheckBox* CheckBoxFtp = nullptr;
    QCheckBox* CheckBoxDingtalk = nullptr;
    QRadioButton* RadioSize = nullptr;
    QRadioButton* RadioSample = nullptr;
    QRadioButton* RadioContent = nullptr;
    QSpinBox* SpinSample = nullptr;
    QCheckBox* CheckBoxRestart = nullptr;
    QLabel* LB_Resume = nullptr;
    QProgressBar* PB_Rows = nullptr;
    QLabel* LB_Rate = nullptr;
    QPlainTextEdit* Memo_Summary = nullptr;
    QWidget* Band_Differing = nullptr;
    QLabel* LB_Differing = nullptr;
    QListWidget* List_Differing = nullptr;
    QPushButton* BitBtnResend = nullptr;
    QPushButton* BitBtnStart = nullptr;
    QPushButton* BitBtnStop = nullptr;
    QPushButton* BitBtnReport = nullptr;
    QPushButton* BitBtnClose = nullptr;
};
