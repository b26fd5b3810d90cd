#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "config/ServiceSettings.h"
#include "config/SettingName.h"
#include "transfer/StoreDriver.h"
#include "ui/kit/DialogJobs.h"

class BandwidthTab;
class ClickLabel;
class NoticeTab;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class StorageAccess;
struct StoredStorage;
struct UiServices;

// The storage configuration dialog ("图文配置"): direction, the backup and restore folders
// and the three stores with their settings, read from config.ini when it opens and written
// back on Save (on a background job). Each store can be probed: its driver runs in
// probe mode over the dialog's unsaved fields (StoreProbe), on a job of its
// own that never touches the transfer service. All of it goes through StorageAccess: in this
// process, or asked of the system's service, which then shows a set secret only as set (its
// field empty; left empty, the secret is kept).
//
// Controls carry their member names as object names (Edit5, CheckBox4, ...).
class TFrm_Srv_FileCfg : public QDialog {
public:
    static constexpr int kBasicTab = 0;
    static constexpr int kDingtalkTab = 1;
    static constexpr int kWeComTab = 2;
    static constexpr int kNoticeTab = 3;
    static constexpr int kBandwidthTab = 4;

    TFrm_Srv_FileCfg(UiServices& services, DialogJobs jobs, QWidget* owner);

    // 1 after a successful save or after any probe: the opener reloads its settings.
    int Changed() const { return changed_; }

    // The system's folder browser (folders only) by default; returns the chosen folder in
    // native form, or empty when the user cancelled.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& title)>;
    void SetFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }

    // Handlers.
    void B_SaveClick();
    void B_VerifyClick(StoreKind kind);
    void Edit_BakPathRightButtonClick();
    void Edit_RestorePathRightButtonClick();
    void Edit8Exit();
    void LB_AuthorizeClick();
    void LB_FolderHelpClick();
    void LB_CopyrightClick();
    void LB_WebClick();

    QTabWidget* Pages() const { return PageControl1; }
    NoticeTab* Notices() const { return noticeTab_; }
    BandwidthTab* Bandwidth() const { return bandwidthTab_; }

    // A save or probe of this dialog has started and not ended yet.
    bool JobRunning() const { return jobRunning_; }
    static inline const QString kJobRunningText = QStringLiteral("上一项操作尚未结束，请稍候再试！");

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // While a job runs the dialog stays open (close box, title bar, Esc): its job ends first,
    // so a second dialog never starts a job beside it.
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    struct Check {
        bool fails;
        QString message;
        int tab;  // -1: stay on the current tab
        QWidget* focus;
    };

    // Layout (TFrm_Srv_FileCfg_Layout.cpp).
    QWidget* SetupBasicTab();
    void SetupDirection(QGridLayout* grid, int& row);
    void SetupBaidu(QGridLayout* grid, int& row);
    void SetupFtp(QGridLayout* grid, int& row);
    QWidget* SetupDingtalkTab();
    QWidget* SetupBottom();
    QLineEdit* AddEdit(QGridLayout* grid, int row, const QString& caption, const QString& objectName,
                       const QString& hint = {}, bool masked = false);
    QLineEdit* FolderEdit(QGridLayout* grid, int row, const QString& caption, const QString& objectName);

    // Values (TFrm_Srv_FileCfg.cpp).
    void ReadValues();
    void ReadThroughService();
    void ShowValues(const StoredStorage& stored);
    void MarkUnreadable(const SettingNames& unreadable);
    void MarkKept(const SettingNames& kept);
    void FillDefaults();
    // Empty, and no stored secret kept in its place.
    bool Blank(const QLineEdit* edit) const;
    ServiceSettings Boxes() const;

    // Checks (TFrm_Srv_FileCfg_Checks.cpp).
    QList<Check> SaveChecks();
    QList<Check> StoreChecks(StoreKind kind);
    QList<Check> BaiduChecks() const;
    QList<Check> FtpChecks() const;
    QList<Check> DingtalkChecks() const;
    bool PassChecks(const QList<Check>& checks);
    void OfferSharePath();
    void ChooseFolder(QLineEdit* edit, const QString& title, const QString& emptyMessage, const QString& longMessage);
    bool FocusNextField(QObject* field);
    void FocusAtEnd(QLineEdit* edit);

    // Background jobs (TFrm_Srv_FileCfg_Jobs.cpp).
    void StartSave();
    void StartProbe(StoreKind kind);
    bool RefuseWhileBusy();

    UiServices& services_;
    DialogJobs jobs_;
    std::shared_ptr<StorageAccess> storage_;
    FolderChooser chooseFolder_;
    QList<const QLineEdit*> keptSecrets_;
    QString productCodeText_;
    QString customerName_;
    int changed_ = 0;
    StoreKind probing_ = StoreKind::Baidu;
    bool shownOnce_ = false;
    bool jobRunning_ = false;

    QTabWidget* PageControl1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QLineEdit* Edit_BakPath = nullptr;
    QLineEdit* Edit_RestorePath = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QPushButton* B_VerifyBaidu = nullptr;
    QLineEdit* Edit1 = nullptr;  // account
    QLineEdit* Edit2 = nullptr;  // password
    QLineEdit* Edit3 = nullptr;  // authcode
    ClickLabel* LB_Authorize = nullptr;
    ClickLabel* LB_AuthorizeHelp = nullptr;
    QLineEdit* Edit14 = nullptr;  // folder
    ClickLabel* LB_FolderHelp = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QPushButton* B_VerifyFtp = nullptr;
    QLineEdit* Edit5 = nullptr;   // host
    QLineEdit* Edit8 = nullptr;   // port
    QLineEdit* Edit9 = nullptr;   // user
    QLineEdit* Edit10 = nullptr;  // password
    QLineEdit* Edit11 = nullptr;  // folder
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* B_VerifyDingtalk = nullptr;
    QLineEdit* Edit12 = nullptr;  // clientid
    QLineEdit* Edit18 = nullptr;  // secret
    QLineEdit* Edit15 = nullptr;  // userid
    QLineEdit* Edit16 = nullptr;  // space
    QLineEdit* Edit13 = nullptr;  // folder
    QPushButton* B_Save = nullptr;
    QPushButton* B_Cancel = nullptr;
    ClickLabel* LB_Copyright = nullptr;
    ClickLabel* LB_Web = nullptr;
    NoticeTab* noticeTab_ = nullptr;
    BandwidthTab* bandwidthTab_ = nullptr;
};
