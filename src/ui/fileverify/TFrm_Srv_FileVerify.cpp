/*
 * Lets the user choose what to verify, follows the verification and offers to send problem rows
 * again. Slow work runs as jobs that share ownership of the verifier and return to the window
 * through handOver, where a QPointer tells whether the dialog still exists. The ready stores come
 * first, then the account sets; MakeRequest turns the choices into a request, Run works on it and
 * Finished shows the outcome. The functions passed to handOver.Run refer to locals of the job, so
 * the code relies on that call finishing before it returns.
 */
#include "ui/fileverify/TFrm_Srv_FileVerify.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>
#include <climits>

#include "base/AppError.h"
#include "base/InfoBox.h"
#include "base/ProcessValues.h"
#include "config/SettingsFile.h"
#include "config/SetupSettings.h"
#include "db/AccountSetChoices.h"
#include "db/DataModule.h"
#include "notice/NoticeCenter.h"
#include "service/StoreConfig.h"
#include "transfer/StatusTexts.h"
#include "ui/kit/AccountSetBox.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/DataModuleSlot.h"
#include "ui/kit/GuiHandOver.h"
#include "ui/kit/ShellOpener.h"
#include "ui/kit/UiServices.h"
#include "verify/VerifyRequeue.h"
#include "verify/VerifySummary.h"

namespace {

constexpr int kWidth = 560;
constexpr int kHeight = 600;
// The bar and the speed change at most this often: a fast verification is not held up by
// waiting for the window.
constexpr int kProgressEveryMs = 100;

}  // namespace

// The verifier is asked for through the member jobs_, because the parameter of that name has
// already been moved from. This needs jobs_ to be declared before verifier_ in the class.
TFrm_Srv_FileVerify::TFrm_Srv_FileVerify(UiServices& services, DialogJobs jobs, EntryAdder addEntry, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      services_(services),
      jobs_(std::move(jobs)),
      addEntry_(std::move(addEntry)),
      verifier_(jobs_.verifier ? jobs_.verifier() : nullptr) {
    // Without a supplier, or when it gives null, the work is done in this process. From here on
    // verifier_ is not null, and the other methods use it unchecked.
    if (!verifier_) verifier_ = std::make_shared<InProcessVerifier>(services_);
    setObjectName(QStringLiteral("Frm_Srv_FileVerify"));
    setWindowTitle(QStringLiteral("校验备份"));
    setWindowIcon(Appearance::Emblem());
    setFont(Appearance::WindowFont());
    resize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 10);
    SetupHeader();
    SetupChoices();
    SetupProgress();
    SetupDiffering();
    SetupButtons();
    // At the program's exit the dialog leaves: a verification of this process ends with it,
    // as a stop; one of the system's service goes on.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { verifier_->Leave(); });
}

// The one place that ties a check box to its store: enabling, reading the ticks and locking during
// a run all go through this list. The boxes must have been created before it is called.
QList<std::pair<QCheckBox*, StoreKind>> TFrm_Srv_FileVerify::StoreBoxes() const {
    return {{CheckBoxBaidu, StoreKind::Baidu}, {CheckBoxFtp, StoreKind::Ftp}, {CheckBoxDingtalk, StoreKind::Dingtalk}};
}

// A job may still be using the verifier, which its own shared pointer keeps alive; Leave asks that
// work to return soon.
TFrm_Srv_FileVerify::~TFrm_Srv_FileVerify() { verifier_->Leave(); }

QString TFrm_Srv_FileVerify::Summary() const { return Memo_Summary->toPlainText(); }

void TFrm_Srv_FileVerify::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show event comes again each time the window is hidden and shown, and loading again would
    // overwrite the user's choices.
    if (shownOnce_) return;
    shownOnce_ = true;
    FormShow();
}

// The stores are asked on a job (an attached window asks the service), then the account sets.
void TFrm_Srv_FileVerify::FormShow() {
    // The boxes stay locked until ShowStores knows which stores are ready.
    for (const auto& [box, kind] : StoreBoxes()) box->setEnabled(false);
    const QPointer<TFrm_Srv_FileVerify> self(this);
    // The job gets its own copy because it must not reach through the dialog, which can be
    // destroyed while the job runs.
    const std::shared_ptr<BackupVerifier> verifier = verifier_;
    GuiHandOver& handOver = jobs_.handOver;
    jobs_.start([verifier, self, &handOver] {
        QList<StoreKind> ready;
        QString why;
        try {
            ready = verifier->ReadyStores();
        } catch (const std::exception& e) {
            // A failure leaves the list of stores empty and travels as text, so ShowStores is
            // called either way and the dialog still gets its account sets.
            why = ErrorText(e);
        }
        handOver.Run([&] {
            if (self) self->ShowStores(ready, why);
        });
    });
}

void TFrm_Srv_FileVerify::ShowStores(const QList<StoreKind>& ready, const QString& why) {
    readyStores_ = ready;
    for (const auto& [box, kind] : StoreBoxes()) {
        const bool isReady = ready.contains(kind);
        box->setEnabled(isReady);
        box->setChecked(isReady);
        if (!isReady) box->setToolTip(QStringLiteral("图文配置中没有启用或没有配置好"));
    }
    // Tested before the empty list, because a failed read also leaves that list empty and would
    // otherwise be reported as no store being enabled.
    if (!why.isEmpty())
        LB_Msg->setText(QStringLiteral("    无法读取图文配置：") + why);
    else if (ready.isEmpty())
        LB_Msg->setText(QStringLiteral("    图文配置中没有启用的存储，无从校验！"));
    // Comes after readyStores_ is set: filling the box ends in RefreshResumeHint, whose request is
    // built from the ready stores.
    FillAccountSets();
}

void TFrm_Srv_FileVerify::FillAccountSets() {
    const QPointer<TFrm_Srv_FileVerify> self(this);
    FillAccountSetBox(jobs_, services_.values.db, services_.setup.odbcDriver, ComboBox1, LB_Msg, [self] {
        if (self) self->RefreshResumeHint();
    });
}

VerifyRequest TFrm_Srv_FileVerify::MakeRequest() const {
    VerifyRequest request;
    // The item data is an account set id, with 0 for all and a negative value for none. With items
    // 0, 1 and 2, choosing 0 takes 1 and 2, and choosing 2 takes 2 alone. An empty box reads as 0
    // but has no items to loop over, so the request stays empty.
    const int chosen = ComboBox1->currentData().toInt();
    for (int i = 0; i < ComboBox1->count() && chosen >= 0; ++i) {
        const int id = ComboBox1->itemData(i).toInt();
        if (id <= 0 || (chosen != 0 && id != chosen)) continue;
        // The connection name is the common prefix followed by the id, so id 3 gives the prefix
        // with 3 at its end.
        request.accountSets.append(
            {id, ComboBox1->itemText(i), services_.values.connectionDefPrefix + QString::number(id)});
    }
    for (const auto& [box, kind] : StoreBoxes())
        if (readyStores_.contains(kind) && box->isChecked()) request.stores.append({kind, StoreConfig::Name(kind)});
    // Gives 100 for the full content, the spin box value for a sample, and 0 when neither is
    // chosen.
    request.contentPercent = RadioContent->isChecked() ? 100 : RadioSample->isChecked() ? SpinSample->value() : 0;
    request.restart = CheckBoxRestart->isChecked();
    return request;
}

void TFrm_Srv_FileVerify::RefreshResumeHint() {
    const VerifyRequest request = MakeRequest();
    const QPointer<TFrm_Srv_FileVerify> self(this);
    const std::shared_ptr<BackupVerifier> verifier = verifier_;
    GuiHandOver& handOver = jobs_.handOver;
    // Only the answer to the latest choice is shown, however the answers come in.
    const qint64 asked = ++hintsAsked_;
    jobs_.start([verifier, request, self, asked, &handOver] {
        const std::optional<qint64> rows = verifier->ResumableRows(request);
        handOver.Run([&] {
            // If two quick choices ask as 4 and 5 and answer 4 arrives last, the counter stands at
            // 5 and that answer is dropped. During a run the hint is left alone too.
            if (self && !self->running_ && asked == self->hintsAsked_) self->ShowResumeHint(rows);
        });
    });
}

void TFrm_Srv_FileVerify::ShowResumeHint(const std::optional<qint64>& rows) {
    // The test is for a value being present, so a stopped run with 0 rows checked still shows the
    // hint; no value clears it.
    LB_Resume->setText(rows ? QStringLiteral("上次这样的校验已校验%1条后停止，开始后将接着往下校验。").arg(*rows)
                            : QString());
}

void TFrm_Srv_FileVerify::SetRunning(bool running) {
    for (QWidget* input : std::initializer_list<QWidget*>{ComboBox1, RadioSize, RadioSample, RadioContent, SpinSample,
                                                          CheckBoxRestart, BitBtnStart})
        input->setEnabled(!running);
    // Unlocking goes by the ready stores, so a store that was not ready does not become selectable
    // after a run.
    for (const auto& [box, kind] : StoreBoxes()) box->setEnabled(!running && readyStores_.contains(kind));
    BitBtnStop->setEnabled(running);
}

void TFrm_Srv_FileVerify::BitBtnStartClick() {
    if (Running()) return;
    // Read once: the same request goes through the job to Finished and the requeue, whatever the
    // controls say later.
    const VerifyRequest request = MakeRequest();
    if (request.accountSets.isEmpty()) return services_.info.ShowInfo(QStringLiteral("没有可校验的账套！"));
    if (request.stores.isEmpty()) return services_.info.ShowInfo(QStringLiteral("请至少选择一个存储！"));
    const QString cannot = verifier_->CannotStart();
    if (!cannot.isEmpty()) return services_.info.ShowInfo(cannot);
    const std::shared_ptr<BackupVerifier> verifier = verifier_;
    // Set before the job starts, so a hint answer still on its way is ignored.
    running_ = true;
    SetRunning(true);
    Memo_Summary->setPlainText(QStringLiteral("正在校验……"));
    const QPointer<TFrm_Srv_FileVerify> self(this);
    GuiHandOver& handOver = jobs_.handOver;
    // Left empty when the verifier enters the outcome itself, which would otherwise be listed
    // twice. The job tests it before calling.
    const EntryAdder addEntry = verifier_->EntersOutcome() ? EntryAdder() : addEntry_;
    jobs_.start([verifier, request, self, addEntry, &handOver] {
        QElapsedTimer shown;
        const VerifyOutcome outcome = verifier->Run(request, [&](const VerifyProgress& progress) {
            // The first report passes because the timer has not been started. Reports at 0, 40, 90
            // and 120 ms are shown at 0 and 120; the others are dropped, not queued.
            if (shown.isValid() && shown.elapsed() < kProgressEveryMs) return;
            shown.start();
            handOver.Run([&] {
                if (self) self->ShowProgress(progress);
            });
        });
        // Done on the job without asking for the dialog, so the outcome is recorded even when the
        // window has been closed meanwhile.
        if (addEntry)
            addEntry(outcome.AllFine() ? EntryKind::Success : EntryKind::Reminder, VerifySummary::ListText(outcome));
        // Asked after Run in the same job, so the answer reflects what this run left behind.
        const std::optional<qint64> resumable = verifier->ResumableRows(request);
        handOver.Run([&] {
            if (self) self->Finished(outcome, request, resumable);
        });
    });
}

void TFrm_Srv_FileVerify::BitBtnStopClick() {
    if (running_) verifier_->RequestStop();
    // One request is enough. The run ends in its own time, and Finished then resets the buttons.
    BitBtnStop->setEnabled(false);
}

// The service's report lies in its own folder: an attached window shows the rows it is sent.
void TFrm_Srv_FileVerify::BitBtnReportClick() {
    if (verifier_->ShowsReportInDialog()) {
        if (reportPath_.isEmpty()) return;
        const QPointer<TFrm_Srv_FileVerify> self(this);
        const std::shared_ptr<BackupVerifier> verifier = verifier_;
        GuiHandOver& handOver = jobs_.handOver;
        UiServices& services = services_;
        // Locked until the answer arrives, so a second click cannot fetch the report twice.
        BitBtnReport->setEnabled(false);
        jobs_.start([verifier, self, &handOver, &services] {
            QStringList lines;
            QString why;
            try {
                lines = verifier->ReportLines();
            } catch (const std::exception& e) {
                why = ErrorText(e);
            }
            handOver.Run([&] {
                if (!self) return;
                self->BitBtnReport->setEnabled(true);
                if (!why.isEmpty()) return services.info.ShowInfo(why);
                self->ShowReport(lines);
            });
        });
        return;
    }
    // Checked again at the click, because the file may have been deleted since Finished enabled
    // the button.
    if (reportPath_.isEmpty() || !QFile::exists(reportPath_)) return;
    if (!services_.shell.Open(QUrl::fromLocalFile(reportPath_)))
        services_.info.ShowInfo(QStringLiteral("无法打开校验报告：") + reportPath_);
}

void TFrm_Srv_FileVerify::reject() {
    // Closing asks for the stop but does not wait for it; the job ends later and finds out through
    // its QPointer whether a dialog is left.
    if (running_) verifier_->RequestStop();
    QDialog::reject();
}

void TFrm_Srv_FileVerify::ShowProgress(const VerifyProgress& progress) {
    // The bar counts in int while the rows are qint64, so both values are capped at 2147483647. A
    // total of 3000000000 would not fit into an int; the label below shows the uncapped numbers.
    PB_Rows->setRange(0, int(qMin<qint64>(progress.rowsTotal, INT_MAX)));
    PB_Rows->setValue(int(qMin<qint64>(progress.rowsDone, INT_MAX)));
    LB_Rate->setText(QStringLiteral("%1：已校验%2/%3条，每秒%4条；有问题或无法校验%5条")
                         .arg(progress.accountSetName)
                         .arg(progress.rowsDone)
                         .arg(progress.rowsTotal)
                         .arg(progress.rowsPerSecond, 0, 'f', 1)
                         .arg(progress.rowsWithFindings));
}

void TFrm_Srv_FileVerify::Finished(const VerifyOutcome& outcome, const VerifyRequest& request,
                                   const std::optional<qint64>& resumable) {
    running_ = false;
    SetRunning(false);
    // The last progress reports may have been dropped by the time limit, so a finished run fills
    // the bar here. A stopped or failed one leaves it where it was.
    if (outcome.end == VerifyOutcome::End::Finished) PB_Rows->setValue(PB_Rows->maximum());
    Memo_Summary->setPlainText(VerifySummary::Text(outcome));
    reportPath_ = outcome.reportPath;
    // A report shown in the dialog need not be a file this process can see, so a path that is not
    // empty is enough. Otherwise the file itself must exist.
    BitBtnReport->setEnabled(verifier_->ShowsReportInDialog() ? !reportPath_.isEmpty() : QFile::exists(reportPath_));
    // Raised without asking anything, so answers requested earlier become outdated and cannot
    // overwrite the hint set next.
    ++hintsAsked_;
    ShowResumeHint(resumable);
    // Passing an empty list also clears differing rows left from an earlier run.
    if (outcome.tally.problems.isEmpty()) return ShowDiffering({});
    OfferRequeue(outcome, request);
}

void TFrm_Srv_FileVerify::OfferRequeue(const VerifyOutcome& outcome, const VerifyRequest& request) {
    // Kept for BitBtnResendClick: the listed rows belong to this scope even if other account sets
    // are chosen by then.
    lastAccountSets_ = request.accountSets;
    // Shared because the callback fills in the result after this method has returned.
    auto plan = std::make_shared<RequeueReport>();
    // Splits the problems by whether the copy is missing: of 5 problems with 2 missing, the
    // question covers 2 and the other 3 go into the list for a decision by hand.
    for (const ProblemRow& row : outcome.tally.problems) (row.missing ? plan->requeued : plan->left).append(row);
    ShowDiffering(plan->left);
    const QString question =
        QStringLiteral("有%1条图文在存储上缺失副本，是否让服务重新备份这些图文？").arg(plan->requeued.size());
    // With nothing missing the first test settles it and no question is asked.
    if (plan->requeued.isEmpty() || !services_.info.AskYesNo(question)) {
        // After a refusal the rows must not appear in the text as requeued.
        plan->requeued.clear();
        if (!plan->left.isEmpty()) Memo_Summary->appendPlainText(plan->Text());
        return;
    }
    const QPointer<TFrm_Srv_FileVerify> self(this);
    UiServices& services = services_;
    Requeue(request.accountSets, plan->requeued, [plan, self, &services](const RequeueResult& result) {
        plan->result = result;
        if (self) self->Memo_Summary->appendPlainText(plan->Text());
        services.info.ShowInfo(plan->Text());
    });
}

void TFrm_Srv_FileVerify::ShowDiffering(const QList<ProblemRow>& rows) {
    // The list items and differing_ keep the same order, item i standing for row i;
    // BitBtnResendClick relies on this.
    differing_ = rows;
    List_Differing->clear();
    for (const ProblemRow& row : rows) {
        auto* item = new QListWidgetItem(
            QStringLiteral("账套%1　图文%2　%3").arg(row.accountSetId).arg(row.rowId).arg(row.fileName),
            List_Differing);
        // Replaces the default flags: the items can be ticked but not selected, so the tick is the
        // only mark of a choice.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Each row starts unticked, so no copy on a store is replaced without an explicit choice.
        item->setCheckState(Qt::Unchecked);
    }
    ShowDifferingCount();
    // The list comes below the summary: the window grows by it rather than squeeze the choices.
    if (!rows.isEmpty() && !Band_Differing->isVisible()) {
        Band_Differing->setVisible(true);
        resize(width(), height() + Band_Differing->sizeHint().height());
    }
    Band_Differing->setVisible(!rows.isEmpty());
}

void TFrm_Srv_FileVerify::ShowDifferingCount() {
    LB_Differing->setText(
        QStringLiteral("以下%1条图文在存储上的副本与本地文件不一致，没有重新排队（存储上的副本可能才是完好的）。"
                       "勾选确认本地文件完好的图文并重新发送：存储上的副本将被本地文件替换，"
                       "原有副本以“名称.日期时间.扩展名”保留在同一文件夹中。")
            .arg(differing_.size()));
    BitBtnResend->setEnabled(!differing_.isEmpty());
}

void TFrm_Srv_FileVerify::BitBtnResendClick() {
    QList<ProblemRow> chosen;
    QList<int> chosenIndexes;
    for (int i = 0; i < List_Differing->count() && i < differing_.size(); ++i)
        if (List_Differing->item(i)->checkState() == Qt::Checked) chosen.append(differing_[i]), chosenIndexes.append(i);
    if (chosen.isEmpty()) return services_.info.ShowInfo(QStringLiteral("请先勾选要重新发送的图文！"));
    const QString question =
        QStringLiteral(
            "存储上这%1条图文的副本将被本地文件替换（原有副本以“名称.日期时间.扩展名”保留在同一文件夹中）。"
            "是否重新发送？")
            .arg(chosen.size());
    // A refusal leaves the list and its ticks as they are.
    if (!services_.info.AskYesNo(question)) return;
    // Removes from the highest index down so the remaining indexes stay valid. With 1 and 3
    // chosen, taking 3 first leaves 1 in place; taking 1 first would move the row at 3 to 2.
    for (qsizetype i = chosenIndexes.size() - 1; i >= 0; --i) {
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete List_Differing->takeItem(chosenIndexes[i]);
        differing_.removeAt(chosenIndexes[i]);
    }
    // The rows leave the list before the result is known, so a further click cannot send them
    // twice.
    ShowDifferingCount();
    const QPointer<TFrm_Srv_FileVerify> self(this);
    UiServices& services = services_;
    Requeue(lastAccountSets_, chosen, [chosen, self, &services](const RequeueResult& result) {
        const QString text = result.Text() + QStringLiteral("\n重新发送、将替换存储上副本的图文：") + RowList(chosen);
        if (self) self->Memo_Summary->appendPlainText(text);
        services.info.ShowInfo(text);
    });
}

void TFrm_Srv_FileVerify::Requeue(const QList<VerifyAccountSet>& accountSets, const QList<ProblemRow>& rows,
                                  std::function<void(const RequeueResult&)> done) {
    const std::shared_ptr<BackupVerifier> verifier = verifier_;
    const QPointer<TFrm_Srv_FileVerify> self(this);
    GuiHandOver& handOver = jobs_.handOver;
    // No verification can be started from the button while rows are being requeued.
    BitBtnStart->setEnabled(false);
    jobs_.start([verifier, accountSets, rows, self, done, &handOver] {
        const RequeueResult result = verifier->Requeue(accountSets, rows);
        handOver.Run([&] {
            // The requeue itself has been carried out by now; with the dialog gone, only the
            // unlocking and the callback are skipped.
            if (!self) return;
            self->BitBtnStart->setEnabled(true);
            done(result);
        });
    });
}

void TFrm_Srv_FileVerify::ShowReport(const QStringList& lines) {
    auto* view = new QDialog(this);
    view->setObjectName(QStringLiteral("Frm_VerifyReport"));
    view->setWindowTitle(QStringLiteral("校验报告"));
    // Nothing keeps a pointer to this window, so it deletes itself on closing instead of piling up
    // under the dialog with each report opened.
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->resize(kWidth + 200, kHeight);
    auto* column = new QVBoxLayout(view);
    auto* text = new QPlainTextEdit(view);
    text->setObjectName(QStringLiteral("Memo_Report"));
    text->setReadOnly(true);
    // Each report row stays on one line, and long ones are reached by scrolling sideways.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setPlainText(lines.join(u'\n'));
    column->addWidget(text);
    // Shown without waiting, so the report can stay open beside the dialog.
    view->show();
}
