#include "ui/filerestore/TFrm_Srv_FileRestore.h"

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
#include "ui/kit/AccountSetBox.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/DataModuleSlot.h"
#include "ui/kit/GuiHandOver.h"
#include "ui/kit/ShellOpener.h"
#include "ui/kit/UiServices.h"

namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 680;
constexpr int kProgressEveryMs = 100;
// Columns of the list before the stores' own.
constexpr int kStoreColumn = 5;

// What the list says of one store's holding of a row.
QString HoldingText(const FoundRow& row, StoreKind kind) {
    const StoreHolding holding = row.stores.value(kind);
    if (!holding.asked) return QStringLiteral("未查询");
    if (!holding.failure.isEmpty()) return QStringLiteral("无法查询");
    if (!holding.HoldsFile(row.record.fileName)) return QStringLiteral("没有");
    return row.CompleteOn(kind) ? QStringLiteral("有") : QStringLiteral("不全");
}

}  // namespace

TFrm_Srv_FileRestore::TFrm_Srv_FileRestore(UiServices& services, DialogJobs jobs, EntryAdder addEntry, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      services_(services),
      jobs_(std::move(jobs)),
      addEntry_(std::move(addEntry)),
      restorer_(jobs_.restorer ? jobs_.restorer() : nullptr) {
    if (!restorer_) restorer_ = std::make_shared<InProcessRestorer>(services_);
    setObjectName(QStringLiteral("Frm_Srv_FileRestore"));
    setWindowTitle(QStringLiteral("找回图文"));
    setWindowIcon(Appearance::Emblem());
    setFont(Appearance::WindowFont());
    resize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 10);
    SetupHeader();
    SetupSearch();
    SetupList();
    SetupRestore();
    SetupButtons();
    // At the program's exit the dialog leaves: work of this process ends with it, as a stop;
    // the system's service's goes on.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { restorer_->Leave(); });
}

TFrm_Srv_FileRestore::~TFrm_Srv_FileRestore() { restorer_->Leave(); }

QString TFrm_Srv_FileRestore::Summary() const { return Memo_Summary->toPlainText(); }

void TFrm_Srv_FileRestore::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    FormShow();
}

// The stores and folders are asked on a job (an attached window asks the service), then the
// account sets.
void TFrm_Srv_FileRestore::FormShow() {
    const QPointer<TFrm_Srv_FileRestore> self(this);
    const std::shared_ptr<PictureRestorer> restorer = restorer_;
    GuiHandOver& handOver = jobs_.handOver;
    jobs_.start([restorer, self, &handOver] {
        RestorePlaces places;
        QString why;
        try {
            places = restorer->Places();
        } catch (const std::exception& e) {
            why = ErrorText(e);
        }
        handOver.Run([&] {
            if (self) self->ShowPlaces(places, why);
        });
    });
}

void TFrm_Srv_FileRestore::ShowPlaces(const RestorePlaces& places, const QString& why) {
    readyStores_ = places.stores;
    ComboStore->clear();
    ComboStore->addItem(QStringLiteral("第一个有完整副本的存储"), -1);
    for (const StoreKind kind : StoreConfig::kAllStores) {
        const bool ready = places.stores.contains(kind);
        Grid_Rows->setColumnHidden(kStoreColumn + StoreConfig::Index(kind), !ready);
        if (ready) ComboStore->addItem(StoreConfig::Name(kind), StoreConfig::Index(kind));
    }
    ComboTarget->clear();
    for (const QString& folder : places.folders) ComboTarget->addItem(folder);
    if (!why.isEmpty())
        LB_Msg->setText(QStringLiteral("    无法读取图文配置：") + why);
    else if (readyStores_.isEmpty())
        LB_Msg->setText(QStringLiteral("    图文配置中没有启用的存储，无从找回！"));
    FillAccountSets();
}

void TFrm_Srv_FileRestore::FillAccountSets() {
    FillAccountSetBox(jobs_, services_.values.db, services_.setup.odbcDriver, ComboBox1, LB_Msg);
}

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

void TFrm_Srv_FileRestore::SetBusy(bool busy) {
    busy_ = busy;
    for (QWidget* input : std::initializer_list<QWidget*>{
             ComboBox1, Edit_Name, CheckBoxFrom, Date_From, CheckBoxTo, Date_To, CheckBoxMissing, BitBtnSearch,
             BitBtnCheck, ComboStore, ComboTarget, BitBtnBrowse, BitBtnRestoreChosen, BitBtnRestoreAll})
        input->setEnabled(!busy);
    BitBtnStop->setEnabled(busy);
}

void TFrm_Srv_FileRestore::BitBtnSearchClick() {
    if (busy_) return;
    const QString cannot = restorer_->CannotSearch();
    if (!cannot.isEmpty()) return services_.info.ShowInfo(cannot);
    RestoreQuery query;
    query.accountSets = ChosenAccountSets();
    if (query.accountSets.isEmpty()) return services_.info.ShowInfo(QStringLiteral("没有可查找的账套！"));
    query.filter.text = Edit_Name->text().trimmed();
    if (CheckBoxFrom->isChecked()) query.filter.from = Date_From->date();
    if (CheckBoxTo->isChecked()) query.filter.to = Date_To->date();
    query.missingOnly = CheckBoxMissing->isChecked();
    SetBusy(true);
    BitBtnStop->setEnabled(false);  // a search is one statement per account set
    Memo_Summary->setPlainText(QStringLiteral("正在查找……"));
    const std::shared_ptr<PictureRestorer> restorer = restorer_;
    const QPointer<TFrm_Srv_FileRestore> self(this);
    GuiHandOver& handOver = jobs_.handOver;
    jobs_.start([restorer, query, self, &handOver] {
        RestoreSearchResult result;
        QString refused;
        try {
            result = restorer->Search(query);
        } catch (const std::exception& e) {
            refused = ErrorText(e);
        }
        handOver.Run([&] {
            if (!self) return;
            self->rows_ = result.rows;
            self->ShowRows();
            QString text = refused.isEmpty() ? QStringLiteral("找到%1条已备份的图文。").arg(result.rows.size())
                                             : QStringLiteral("无法查找：") + refused;
            for (const QString& failure : result.failures) text += QStringLiteral("\n无法查询账套") + failure;
            self->Memo_Summary->setPlainText(text);
            self->SetBusy(false);
        });
    });
}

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
    if (readyStores_.isEmpty()) return services_.info.ShowInfo(QStringLiteral("图文配置中没有启用的存储！"));
    SetBusy(true);
    Memo_Summary->setPlainText(QStringLiteral("正在查询各存储……"));
    QList<FoundRow> rows = rows_;
    const std::shared_ptr<PictureRestorer> restorer = restorer_;
    const QPointer<TFrm_Srv_FileRestore> self(this);
    GuiHandOver& handOver = jobs_.handOver;
    jobs_.start([restorer, rows, self, &handOver]() mutable {
        QString text = QStringLiteral("已查询%1条图文在各存储上的副本。").arg(rows.size());
        try {
            if (!restorer->AskHoldings(rows)) text = QStringLiteral("查询已停止。");
        } catch (const std::exception& e) {
            text = QStringLiteral("无法查询：") + ErrorText(e);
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
    QList<int> chosen;
    for (const QModelIndex& index : Grid_Rows->selectionModel()->selectedRows())
        if (index.row() < rows_.size()) chosen.append(index.row());
    if (chosen.isEmpty()) return services_.info.ShowInfo(QStringLiteral("请先在列表中选择要找回的图文！"));
    std::sort(chosen.begin(), chosen.end());
    Restore(chosen);
}

void TFrm_Srv_FileRestore::BitBtnRestoreAllClick() {
    if (rows_.isEmpty()) return services_.info.ShowInfo(QStringLiteral("没有找到可找回的图文！"));
    QList<int> all;
    for (int i = 0; i < rows_.size(); ++i) all.append(i);
    Restore(all);
}

void TFrm_Srv_FileRestore::Restore(QList<int> indexes) {
    if (busy_) return;
    if (readyStores_.isEmpty()) return services_.info.ShowInfo(QStringLiteral("图文配置中没有启用的存储！"));
    const int store = ComboStore->currentData().toInt();
    const std::optional<StoreKind> from = store >= 0 ? std::optional<StoreKind>(StoreKind(store)) : std::nullopt;
    const QString target = QDir::fromNativeSeparators(ComboTarget->currentText().trimmed());
    SetBusy(true);
    PB_Rows->setRange(0, int(indexes.size()));
    PB_Rows->setValue(0);
    Memo_Summary->setPlainText(QStringLiteral("正在找回……"));
    const std::shared_ptr<PictureRestorer> restorer = restorer_;
    const QList<FoundRow> rows = rows_;
    const QPointer<TFrm_Srv_FileRestore> self(this);
    GuiHandOver& handOver = jobs_.handOver;
    const EntryAdder addEntry = restorer_->EntersOutcome() ? EntryAdder() : addEntry_;
    jobs_.start([restorer, rows, indexes, from, target, self, addEntry, &handOver] {
        QElapsedTimer shown;
        const RestoreEnd end = restorer->Restore(rows, indexes, from, target, [&](const RestoreProgress& progress) {
            if (shown.isValid() && shown.elapsed() < kProgressEveryMs && progress.rowsDone < progress.rowsTotal) return;
            shown.start();
            handOver.Run([&] {
                if (self) self->ShowProgress(progress);
            });
        });
        if (addEntry)
            addEntry(end.allRestored ? EntryKind::Success : EntryKind::Reminder,
                     QStringLiteral("找回图文：") + end.summary);
        handOver.Run([&] {
            if (self) self->Finished(end);
        });
    });
}

void TFrm_Srv_FileRestore::ShowProgress(const RestoreProgress& progress) {
    PB_Rows->setRange(0, int(qMin<qint64>(progress.rowsTotal, INT_MAX)));
    PB_Rows->setValue(int(qMin<qint64>(progress.rowsDone, INT_MAX)));
    LB_Rate->setText(QStringLiteral("已处理%1/%2条，已下载%3字节 %4")
                         .arg(progress.rowsDone)
                         .arg(progress.rowsTotal)
                         .arg(progress.bytes)
                         .arg(progress.current));
}

void TFrm_Srv_FileRestore::Finished(const RestoreEnd& end) {
    SetBusy(false);
    Memo_Summary->setPlainText(end.summary);
    reportPath_ = end.reportPath;
    BitBtnReport->setEnabled(!reportPath_.isEmpty() &&
                             (restorer_->ShowsReportInDialog() || QFile::exists(reportPath_)));
}

void TFrm_Srv_FileRestore::BitBtnStopClick() {
    if (busy_) restorer_->RequestStop();
    BitBtnStop->setEnabled(false);
}

void TFrm_Srv_FileRestore::BitBtnBrowseClick() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("找回到哪个文件夹"), ComboTarget->currentText());
    if (!folder.isEmpty()) ComboTarget->setCurrentText(QDir::toNativeSeparators(folder));
}

// The service's report lies in its own folder: an attached window shows the rows it is sent.
void TFrm_Srv_FileRestore::BitBtnReportClick() {
    if (restorer_->ShowsReportInDialog()) {
        if (reportPath_.isEmpty()) return;
        const QPointer<TFrm_Srv_FileRestore> self(this);
        const std::shared_ptr<PictureRestorer> restorer = restorer_;
        GuiHandOver& handOver = jobs_.handOver;
        UiServices& services = services_;
        BitBtnReport->setEnabled(false);
        jobs_.start([restorer, self, &handOver, &services] {
            QStringList lines;
            QString why;
            try {
                lines = restorer->ReportLines();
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
    if (reportPath_.isEmpty() || !QFile::exists(reportPath_)) return;
    if (!services_.shell.Open(QUrl::fromLocalFile(reportPath_)))
        services_.info.ShowInfo(QStringLiteral("无法打开找回报告：") + reportPath_);
}

void TFrm_Srv_FileRestore::reject() {
    if (busy_) restorer_->RequestStop();
    QDialog::reject();
}

void TFrm_Srv_FileRestore::ShowReport(const QStringList& lines) {
    auto* view = new QDialog(this);
    view->setObjectName(QStringLiteral("Frm_RestoreReport"));
    view->setWindowTitle(QStringLiteral("找回报告"));
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->resize(kWidth, kHeight);
    auto* column = new QVBoxLayout(view);
    auto* text = new QPlainTextEdit(view);
    text->setObjectName(QStringLiteral("Memo_Report"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setPlainText(lines.join(u'\n'));
    column->addWidget(text);
    view->show();
}
