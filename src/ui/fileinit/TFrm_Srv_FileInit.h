#pragma once

#include <QDialog>
#include <memory>

#include "ui/kit/DialogJobs.h"

class ClickLabel;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class RowResets;
struct UiServices;

// The reset dialog ("重置图文"): makes the rows of one account set's aa_picfile pending again
// for backup or restore, only the failed ones or all. The account sets are read on a
// background job when the dialog shows; the reset runs on another, in one transaction.
//
// Controls carry their member names as object names (ComboBox1, CheckBox3, ...).
class TFrm_Srv_FileInit : public QDialog {
public:
    TFrm_Srv_FileInit(UiServices& services, DialogJobs jobs, QWidget* owner);

    // Handlers.
    void BitBtn1Click();
    void LB_CopyRight_SClick();
    void LB_OfficialURLClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetupHeader();
    void SetupFields();
    void SetupButtons();
    void FormShow();
    void StartReset();
    std::shared_ptr<RowResets> Resets();

    UiServices& services_;
    DialogJobs jobs_;
    bool shownOnce_ = false;

    QLabel* LB_Msg = nullptr;
    QLabel* Label12 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    ClickLabel* LB_CopyRight_S = nullptr;
    ClickLabel* LB_OfficialURL = nullptr;
};
