#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "config/ServiceSettings.h"
#include "restore/RestoreRun.h"
#include "transfer/StatusTexts.h"
#include "ui/filerestore/PictureRestorer.h"
#include "ui/kit/DialogJobs.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
struct UiServices;

// The dialog "找回图文": a search over the rows recorded as backed up (one account set or all;
// part of the file name or custom name; the backup dates; only the pictures missing from the
// backup folder now), a list of what it found with each enabled store's holding asked on
// demand, and the restore of the chosen rows (or all found) from a chosen store or the first
// with a complete copy into the backup folder, the restore folder or a folder below either.
// Search, store question and restore run as jobs of the main window; the stop button ends
// the one under way.
//
// It may open while the service runs: it only reads the business database, and the restore
// writes nothing but new files, on connections and logins of its own. In a window attached
// to the system's service the service does the work (PictureRestorer) and the report's rows
// are shown here.
//
// Controls carry their member names as object names (ComboBox1, Edit_Name, Grid_Rows, ...).
class TFrm_Srv_FileRestore : public QDialog {
public:
    // addEntry: a transfer-list entry (and its backup-log record) of the given kind.
    using EntryAdder = std::function<void(EntryKind kind, const QString& text)>;

    TFrm_Srv_FileRestore(UiServices& services, DialogJobs jobs, EntryAdder addEntry, QWidget* owner);
    ~TFrm_Srv_FileRestore() override;

    // Handlers.
    void BitBtnSearchClick();
    void BitBtnCheckClick();
    void BitBtnRestoreChosenClick();
    void BitBtnRestoreAllClick();
    void BitBtnStopClick();
    void BitBtnBrowseClick();
    void BitBtnReportClick();

    bool Busy() const { return busy_; }
    QString Summary() const;
    const QList<FoundRow>& Found() const { return rows_; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;  // the work under way is asked to stop; its job ends on its own

private:
    // Building (TFrm_Srv_FileRestore_Layout.cpp).
    void SetupHeader();
    void SetupSearch();
    void SetupList();
    void SetupRestore();
    void SetupButtons();

    void FormShow();
    void ShowPlaces(const RestorePlaces& places, const QString& why);
    void ShowReport(const QStringList& lines);
    void FillAccountSets();
    QList<VerifyAccountSet> ChosenAccountSets() const;
    void ShowRows();
    void SetBusy(bool busy);
    void Restore(QList<int> indexes);
    void ShowProgress(const RestoreProgress& progress);
    void Finished(const RestoreEnd& end);

    UiServices& services_;
    DialogJobs jobs_;
    EntryAdder addEntry_;
    bool shownOnce_ = false;
    bool busy_ = false;
    std::shared_ptr<PictureRestorer> restorer_;
    QList<StoreKind> readyStores_;
    QList<FoundRow> rows_;
    QString reportPath_;

    QLabel* LB_Msg = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLineEdit* Edit_Name = nullptr;
    QCheckBox* CheckBoxFrom = nullptr;
    QDateEdit* Date_From = nullptr;
    QCheckBox* CheckBoxTo = nullptr;
    QDateEdit* Date_To = nullptr;
    QCheckBox* CheckBoxMissing = nullptr;
    QPushButton* BitBtnSearch = nullptr;
    QTableWidget* Grid_Rows = nullptr;
    QPushButton* BitBtnCheck = nullptr;
    QComboBox* ComboStore = nullptr;
    QComboBox* ComboTarget = nullptr;
    QPushButton* BitBtnBrowse = nullptr;
    QProgressBar* PB_Rows = nullptr;
    QLabel* LB_Rate = nullptr;
    QPlainTextEdit* Memo_Summary = nullptr;
    QPushButton* BitBtnRestoreChosen = nullptr;
    QPushButton* BitBtnRestoreAll = nullptr;
    QPushButton* BitBtnStop = nullptr;
    QPushButton* BitBtnReport = nullptr;
    QPushButton* BitBtnClose = nullptr;
};
