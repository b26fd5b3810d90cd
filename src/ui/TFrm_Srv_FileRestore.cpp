/*
 * Searches the database for backed-up rows, asks the stores which of them they hold, and restores
 * chosen rows into a folder. Each of the three runs as a job of the owner window: the click
 * handler copies what the job needs, SetBusy(true) locks the inputs, and the job passes its result
 * back through the hand-over, where a QPointer tells whether the dialog still exists. rows_ links
 * the steps: a search fills it, a store check replaces it with the same rows plus holdings, and a
 * restore reads it. stop_ is set only while a check or a restore is under way, and SetBusy(false)
 * clears it.
 */
#include "ui/TFrm_Srv_FileRestore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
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
#include "restore/RestoreSearch.h"
#include "restore/RestoreSummary.h"
#include "restore/StoreHoldings.h"
#include "service/StoreConfig.h"
#include "transfer/StatusTexts.h"
#include "ui/AccountSetBox.h"
#include "ui/Appearance.h"
#include "ui/DataModuleSlot.h"
#include "ui/GuiHandOver.h"
#include "ui/ShellOpener.h"
#include "ui/UiServices.h"
#include "verify/CopyCheckers.h"

namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 680;
// Least time between two progress updates of the window; Restore applies it inside the job.
constexpr int kProgressEveryMs = 100;
// Columns of the list before the stores' own.
constexpr int kStoreColumn = 5;

// What the list says of one store's holding of a row.
QString HoldingText(const FoundRow& row, StoreKind kind) {
    // The order of the tests matters: a store that was not asked or could not answer must not be
    // shown as lacking the file. Only a store that holds the row's main file is tested for
    // completeness, which tells 有 from 不全.
    const StoreHolding holding = row.stores.value(kind);
    if (!holding.asked) return QStringLiteral("未查询");
    if (!holding.failure.isEmpty()) return QStringLiteral("无法查询");
    if (!holding.HoldsFile(row.record.fileName)) return QStringLiteral("没有");
    return row.CompleteOn(kind) ? QStringLiteral("有") : QStringLiteral("不全");
}

}  // namespace

// Nothing is loaded here; settings, stores and account sets are read by FormShow at the first
// show.
TFrm_Srv_FileRestore::TFrm_Srv_FileRestore(UiServices& services, DialogJobs jobs, EntryAdder addEntry, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      services_(services),
      jobs_(std::move(jobs)),
      addEntry_(std::move(addEntry)) {
    setObjectName(QStringLiteral("Frm_Srv_FileRestore"));
    setWindowTitle(QStringLiteral("找回图文"));
    setWindowIcon(Appearance::Emblem());
    setFont(Appearance::WindowFont());
    resize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 10);
    setupHeader();
    setupSearch();
    setupList();
    setupRestore();
    setupButtons();
    // At the program's exit the work under way ends with it, as a stop.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (stop_) stop_();
    });
}

// Only asks for the stop and does not wait. The job shares ownership of its run, so it can end
// after the dialog is gone, and its QPointer is null by then.
TFrm_Srv_FileRestore::~TFrm_Srv_FileRestore() {
    if (stop_) stop_();
}

QString TFrm_Srv_FileRestore::Summary() const { return Memo_Summary->toPlainText(); }

// A dialog that is hidden and shown again keeps its choices, because FormShow would clear both
// boxes.
void TFrm_Srv_FileRestore::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    FormShow();
}

// The stores and folders are those config.ini holds now, read afresh: the service's own
// copy belongs to its worker.
void TFrm_Srv_FileRestore::FormShow() {
    // settings_ must be loaded before anything below, since ReadyStores and the later check and
    // restore all read it.
    LoadServiceSettings(services_.values.programFolder, settings_, services_.log);
    ComboStore->clear();
    // The item data is a store's index, and -1 stands for no particular store; Restore sets
    // request.from only for values from 0 up.
    ComboStore->addItem(QStringLiteral("第一个有完整副本的存储"), -1);
    for (const StoreKind kind : StoreConfig::kAllStores) {
        const bool ready = StoreConfig::Ready(settings_, kind);
        // Store columns follow the five fixed ones, so the store with index 1 has column 6. They
        // are hidden, not removed, which keeps this sum valid whichever stores are ready.
        Grid_Rows->setColumnHidden(kStoreColumn + StoreConfig::Index(kind), !ready);
        if (ready) ComboStore->addItem(StoreConfig::Name(kind), StoreConfig::Index(kind));
    }
    ComboTarget->clear();
    for (const QString& folder : {settings_.Bak_path, settings_.Restore_path})
        if (!folder.trimmed().isEmpty()) ComboTarget->addItem(QDir::toNativeSeparators(folder));
    if (ReadyStores().isEmpty()) LB_Msg->setText(QStringLiteral("    图文配置中没有启用的存储，无从找回！"));
    FillAccountSets();
}

void TFrm_Srv_FileRestore::FillAccountSets() {
    FillAccountSetBox(jobs_, services_.values.db, services_.setup.odbcDriver, ComboBox1, LB_Msg);
}

// Item data above 0 is an account set's id, a current value of 0 takes all of them, and a negative
// one takes none. With items 0, 3 and 7, choosing 0 gives 3 and 7, choosing 7 gives only 7. The
// connection name is the prefix followed by the id.
QList<VerifyAccountSet> TFrm_Srv_FileRestore::ChosenAccountSets() const {
    QList<VerifyAccountSet> sets;
    const int chosen = ComboBox1->currentData().toInt();
    for (int i = 0; i < ComboBox1->count() && chosen >= 0; ++i) {
        const int id = ComboBox1->itemData(i).toInt();
        if (id <= 0 || (chosen != 0 && id != chosen)) continue;
        sets.append({id, ComboBox1->itemText(i), services_.values.connectionDefPrefix + QString::number(id)});
    }
    return sets;
}

QList<StoreKind> TFrm_Srv_FileRestore::ReadyStores() const {
    QList<StoreKind> kinds;
    for (const StoreKind kind : StoreConfig::kAllStores)
        if (StoreConfig::Ready(settings_, kind)) kinds.append(kind);
    return kinds;
}

// Locks the inputs and enables Stop, or the reverse. Clearing stop_ when idle also releases the
// run or holdings object it shares, so a later close does not ask finished work to stop.
void TFrm_Srv_FileRestore::SetBusy(bool busy) {
    busy_ = busy;
    for (QWidget* input : std::initializer_list<QWidget*>{
             ComboBox1, Edit_Name, CheckBoxFrom, Date_From, CheckBoxTo, Date_To, CheckBoxMissing, BitBtnSearch,
             BitBtnCheck, ComboStore, ComboTarget, BitBtnBrowse, BitBtnRestoreChosen, BitBtnRestoreAll})
        input->setEnabled(!busy);
    BitBtnStop->setEnabled(busy);
    if (!busy) stop_ = {};
}

// Reads all fields on the GUI thread into query, since the job must not touch widgets.
void TFrm_Srv_FileRestore::BitBtnSearchClick() {
    if (busy_) return;
    DataModule* module = services_.dataModule.Get();
    if (!module) return services_.info.ShowInfo(QStringLiteral("尚未连接数据库！"));
    RestoreQuery query;
    query.accountSets = ChosenAccountSets();
    if (query.accountSets.isEmpty()) return services_.info.ShowInfo(QStringLiteral("没有可查找的账套！"));
    query.filter.text = Edit_Name->text().trimmed();
    if (CheckBoxFrom->isChecked()) query.filter.from = Date_From->date();
    if (CheckBoxTo->isChecked()) query.filter.to = Date_To->date();
    query.missingOnly = CheckBoxMissing->isChecked();
    SetBusy(true);
    // Has to follow SetBusy(true), which enables the button. stop_ stays empty during a search, so
    // closing the dialog lets the statements run to their end.
    BitBtnStop->setEnabled(false);  // a search is one statement per account set
    Memo_Summary->setPlainText(QStringLiteral("正在查找……"));
    // The job holds a reference to the pool, not a copy, so the data module must stay in place
    // until the search is over.
    ConnectionManager& pool = module->Pool();
    const QString bakPath = settings_.Bak_path;
    const QPointer<TFrm_Srv_FileRestore> self(this);
    GuiHandOver& handOver = jobs_.handOver;
    jobs_.start([&pool, bakPath, query, self, &handOver] {
        const RestoreSearchResult result = SearchBackedUpRows(pool, bakPath, query);
        // The block captures the job's locals by reference, so it relies on Run not returning
        // while the block can still be executed. The same holds for the other hand-overs below.
        handOver.Run([&] {
            if (!self) return;
            self->rows_ = result.rows;
            self->ShowRows();
            QString text = QStringLiteral("找到%1条已备份的图文。").arg(result.rows.size());
            // An account set that failed does not discard the others' rows; it only adds a line to
            // the summary.
            for (const QString& failure : result.failures) text += QStringLiteral("\n无法查询账套") + failure;
            self->Memo_Summary->setPlainText(text);
            self->SetBusy(false);
        });
    });
}

// Table row i shows rows_[i], and BitBtnRestoreChosenClick maps a selection back by that number,
// so the table must not be reordered on its own. Hidden store columns are filled as well.
void TFrm_Srv_FileRestore::ShowRows() {
    Grid_Rows->setRowCount(int(rows_.size()));
    for (int i = 0; i < rows_.size(); ++i) {
        const FoundRow& row = rows_[i];
        const QStringList cells{row.accountSet.name, row.record.customName, row.record.fileName,
                                row.record.backedUpAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                row.Variants().join(QStringLiteral("、"))};
        for (int c = 0; c < cells.size(); ++c) Grid_Rows->setItem(i, c, new QTableWidgetItem(cells[c]));
        for (const StoreKind kind : StoreConfig::kAllStores)
            Grid_Rows->setItem(i, kStoreColumn + StoreConfig::Index(kind),
                               new QTableWidgetItem(HoldingText(row, kind)));
    }
    Grid_Rows->resizeColumnsToContents();
}

// The stores are asked about the rows shown, each with one checker (one listing of its folder).
void TFrm_Srv_FileRestore::BitBtnCheckClick() {
    if (busy_ || rows_.isEmpty()) return;
    const QList<StoreKind> kinds = ReadyStores();
    if (kinds.isEmpty()) return services_.info.ShowInfo(QStringLiteral("图文配置中没有启用的存储！"));
    CheckerContext context{settings_, services_.setup, services_.values.programFolder};
    // Shared by the job and by stop_, so whichever lets go last frees it.
    const auto holdings = std::make_shared<StoreHoldings>(MakeCopyChecker, context);
    SetBusy(true);
    stop_ = [holdings] { holdings->RequestStop(); };
    Memo_Summary->setPlainText(QStringLiteral("正在查询各存储……"));
    // The job works on its own copy, which is why its lambda is mutable; rows_ is replaced only on
    // the GUI thread. After a stop the copy is shown too, as far as it got.
    QList<FoundRow> rows = rows_;
    const QPointer<TFrm_Srv_FileRestore> self(this);
    GuiHandOver& handOver = jobs_.handOver;
    jobs_.start([holdings, kinds, rows, self, &handOver]() mutable {
        QString text = QStringLiteral("已查询%1条图文在各存储上的副本。").arg(rows.size());
        try {
            holdings->Ask(kinds, rows);
        } catch (const VerifyStopped&) {
            text = QStringLiteral("查询已停止。");
        }
        handOver.Run([&] {
            if (!self) return;
            self->rows_ = rows;
            self->ShowRows();
            self->Memo_Summary->setPlainText(text);
            self->SetBusy(false);
        });
    });
}

void TFrm_Srv_FileRestore::BitBtnRestoreChosenClick() {
    QList<FoundRow> chosen;
    // The bounds check keeps a table row without a counterpart in rows_ from being read.
    for (const QModelIndex& index : Grid_Rows->selectionModel()->selectedRows())
        if (index.row() < rows_.size()) chosen.append(rows_[index.row()]);
    if (chosen.isEmpty()) return services_.info.ShowInfo(QStringLiteral("请先在列表中选择要找回的图文！"));
    Restore(chosen);
}

void TFrm_Srv_FileRestore::BitBtnRestoreAllClick() {
    if (rows_.isEmpty()) return services_.info.ShowInfo(QStringLiteral("没有找到可找回的图文！"));
    Restore(rows_);
}

// Takes the rows by value, so rows_ stays as it is for another restore. The busy check sits here
// because neither of the two callers makes it.
void TFrm_Srv_FileRestore::Restore(QList<FoundRow> rows) {
    if (busy_) return;
    RestoreRequest request;
    request.rows = std::move(rows);
    request.stores = ReadyStores();
    if (request.stores.isEmpty()) return services_.info.ShowInfo(QStringLiteral("图文配置中没有启用的存储！"));
    const int store = ComboStore->currentData().toInt();
    // The box holds StoreConfig::Index(kind), which is cast straight back, so index and enum value
    // must agree.
    if (store >= 0) request.from = StoreKind(store);
    // The box shows native separators; the request gets forward slashes, as Qt uses them.
    request.targetFolder = QDir::fromNativeSeparators(ComboTarget->currentText().trimmed());
    RestoreWorld world{settings_, services_.setup, services_.values.programFolder, services_.log};
    world.budget = services_.bandwidth;
    // request is copied and not moved, because its row count sets the progress range below.
    const auto run = std::make_shared<RestoreRun>(std::move(world), request);
    SetBusy(true);
    stop_ = [run] { run->RequestStop(); };
    PB_Rows->setRange(0, int(request.rows.size()));
    PB_Rows->setValue(0);
    Memo_Summary->setPlainText(QStringLiteral("正在找回……"));
    const QPointer<TFrm_Srv_FileRestore> self(this);
    GuiHandOver& handOver = jobs_.handOver;
    // Copied so that the job can write its list entry even when the dialog has been closed.
    const EntryAdder addEntry = addEntry_;
    jobs_.start([run, self, addEntry, &handOver] {
        QElapsedTimer shown;
        const RestoreOutcome outcome = run->Run([&](const RestoreProgress& progress) {
            // The first report passes because the timer has not started, and one with rowsDone
            // equal to rowsTotal is never held back. Of reports at 0, 40 and 120 ms in mid-run,
            // the second is dropped: 40 is below 100, and 120 is not.
            if (shown.isValid() && shown.elapsed() < kProgressEveryMs && progress.rowsDone < progress.rowsTotal) return;
            shown.start();
            handOver.Run([&] {
                if (self) self->ShowProgress(progress);
            });
        });
        // Added from the job before the dialog is told and without testing self. Anything short of
        // a full restore is entered as a reminder.
        if (addEntry)
            addEntry(outcome.AllRestored() ? EntryKind::kSuccess : EntryKind::kReminder,
                     QStringLiteral("找回图文：") + RestoreSummary::Text(outcome));
        handOver.Run([&] {
            if (self) self->Finished(outcome);
        });
    });
}

// The counts are brought down to INT_MAX because the progress bar takes int; the label shows them
// in full.
void TFrm_Srv_FileRestore::ShowProgress(const RestoreProgress& progress) {
    PB_Rows->setRange(0, int(qMin<qint64>(progress.rowsTotal, INT_MAX)));
    PB_Rows->setValue(int(qMin<qint64>(progress.rowsDone, INT_MAX)));
    LB_Rate->setText(QStringLiteral("已处理%1/%2条，已下载%3字节 %4")
                         .arg(progress.rowsDone)
                         .arg(progress.rowsTotal)
                         .arg(progress.bytes)
                         .arg(progress.current));
}

// Also reached after a stop, with the outcome the run returned. The report button needs a path
// whose file exists.
void TFrm_Srv_FileRestore::Finished(const RestoreOutcome& outcome) {
    SetBusy(false);
    Memo_Summary->setPlainText(RestoreSummary::Text(outcome));
    reportPath_ = outcome.reportPath;
    BitBtnReport->setEnabled(!reportPath_.isEmpty() && QFile::exists(reportPath_));
}

// Only a request: the dialog stays busy until the job hands back its result. Disabling the button
// shows that the request was taken.
void TFrm_Srv_FileRestore::BitBtnStopClick() {
    if (stop_) stop_();
    BitBtnStop->setEnabled(false);
}

void TFrm_Srv_FileRestore::BitBtnBrowseClick() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("找回到哪个文件夹"), ComboTarget->currentText());
    // An empty result means the user cancelled, and the target stays as it was.
    if (!folder.isEmpty()) ComboTarget->setCurrentText(QDir::toNativeSeparators(folder));
}

void TFrm_Srv_FileRestore::BitBtnReportClick() {
    // Tested again because the file may have been removed since Finished enabled the button.
    if (reportPath_.isEmpty() || !QFile::exists(reportPath_)) return;
    if (!services_.shell.Open(QUrl::fromLocalFile(reportPath_)))
        services_.info.ShowInfo(QStringLiteral("无法打开找回报告：") + reportPath_);
}

// Closing is allowed during a job, which is asked to stop and ends without the dialog.
void TFrm_Srv_FileRestore::reject() {
    if (stop_) stop_();
    QDialog::reject();
}
