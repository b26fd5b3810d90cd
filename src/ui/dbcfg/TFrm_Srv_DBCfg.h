#pragma once

#include <QDialog>
#include <QPoint>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "db/DbLoginSteps.h"
#include "db/ProfileDatabase.h"
#include "ui/kit/GuiHandOver.h"

class ClickLabel;
class DbLogins;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QThread;
class QWidget;
struct SavedLoginView;
struct UiServices;

// The database configuration dialog ("数据库配置"): SQL Server instance, product, system
// database and login. The connection is tested on a background thread (the connect worker,
// TFrm_Srv_DBCfg_Connect.cpp); a working login is saved in the profile database, published as
// the database settings and the connection definitions are reloaded.
//   start-up mode: the saved login is tried at once; success closes the dialog by itself.
//   reconfiguration mode: the boxes start from the current settings; nothing is tried
//   before the user presses the button.
class TFrm_Srv_DBCfg : public QDialog {
public:
    static constexpr int kStartupMode = 0;
    static constexpr int kReconfigurationMode = 1;

    // Without an owner the dialog has its own taskbar button (start-up); with one it is
    // centred on it.
    TFrm_Srv_DBCfg(UiServices& services, QWidget* owner);
    // Closes the hand-over first, so a connect worker still ending never waits for this
    // window while the window waits for it.
    ~TFrm_Srv_DBCfg() override;

    void SetMode(int mode) { mode_ = mode; }
    // In the service form the service logs in to the databases, as its own account where the
    // login is Windows authentication (OSAuthent): a line beside the login says so.
    void SetServiceForm(bool serviceForm);
    // A window of the system's service: the boxes start from the service's saved login (the
    // password only said to be set), the service tests and saves the typed login, and the
    // service-form hint is shown. Before the dialog is shown.
    void SetServiceLogins(std::shared_ptr<DbLogins> logins);
    static inline const QString kPasswordKeptText = QStringLiteral("已设置，不修改请留空");
    static inline const QString kServiceLoginHintText =
        QStringLiteral("Windows身份验证：服务以它自己的账户登录数据库，不是当前登录的用户");
    int Mode() const { return mode_; }
    bool IsConnecting() const { return connecting_.load(); }
    int StoredProductCode() const { return storedProductCode_; }
    // The connect worker's way to this window; the main window closes it along with its own
    // at exit.
    GuiHandOver& HandOver() { return handOver_; }

    // Handlers.
    void B_ConnectClick();
    void CB_SoftChange();
    void LB_CopyrightClick();
    void LB_WebClick();

    // Controls, for the tests.
    QComboBox* ServerBox() const { return CB_Server; }
    QComboBox* ProductBox() const { return CB_Soft; }
    QLineEdit* DatabaseBox() const { return Edit_DB; }
    QLineEdit* UserBox() const { return Edit_User; }
    QLineEdit* PasswordBox() const { return Edit_Pwd; }
    QPushButton* ConnectButton() const { return B_Connect; }
    QPushButton* CancelButton() const { return B_Cancel; }
    QLabel* VersionLabel() const { return LB_Ver; }
    QLabel* LeftPicture() const { return Img_Left; }
    QLabel* ServerLabel() const { return LB_Server; }
    QLabel* ServiceLoginHint() const { return LB_ServiceLogin; }

    void done(int result) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Layout (TFrm_Srv_DBCfg_Layout.cpp).
    void SetupArtwork();
    QWidget* SetupGrid();
    void SetupFields(QGridLayout* grid);
    void SetupButtons(QGridLayout* grid);
    void SetupLinks(QGridLayout* grid);
    QLabel* FieldLabel(const QString& text);

    void FirstShow();
    void FillProducts();
    void SetDatabaseHint(const QString& hint);
    void FocusServer();
    bool FocusNextBox(QObject* box);
    void StartConnectWorker();
    void StartWorker(std::function<void()> work);
    // The service's login (TFrm_Srv_DBCfg_Service.cpp), on the worker thread.
    void ReadServiceLogin();
    void ConnectThroughService();
    void MainShowServiceLogin(const SavedLoginView& saved, const QString& error);
    // Dragging the borderless window by its background, pictures and field labels.
    bool BeginDrag(QMouseEvent* event);
    void DragTo(QMouseEvent* event);

    // The connect worker (TFrm_Srv_DBCfg_Connect.cpp), on the worker thread. Its steps on the
    // window (overlay, data module, boxes, messages, LoadProfile, closing) are handed to the
    // GUI thread and waited for; the profile database and the connection test run on the
    // worker's own thread with connections of its own.
    //
    //   overlay on -> data module (created once) -> saved login (start-up mode, put into the
    //   boxes once) -> test connection with the typed login -> login saved -> overlay off ->
    //   success: settings published, Soft_ID, LoadProfile, dialog closed
    //   failure: message, focus in the server box; nothing saved, settings unchanged
    void ConnectHere();
    // The attempt itself; empty on success, else the message to show.
    QString AttemptHere(DbBoxes& boxes);
    void PublishLogin(const DbBoxes& boxes);

    // Steps the connect worker hands to the GUI thread.
    void MainShowWait(bool show);
    QString MainEnsureDataModule();
    DbBoxes MainTakeBoxes(const std::optional<SavedConnection>& saved);
    void MainFailed(const QString& message);
    void MainConnected();

    UiServices& services_;
    std::shared_ptr<DbLogins> logins_;
    int mode_ = kStartupMode;
    int storedProductCode_ = -1;
    QString message_;
    std::atomic<bool> savedValuesLoaded_{false};
    bool ready_ = false;
    bool shownOnce_ = false;
    std::atomic<bool> connecting_{false};
    GuiHandOver handOver_;
    std::unique_ptr<QThread> worker_;
    bool dragging_ = false;
    QPoint dragOffset_;

    QLabel* Img_Left = nullptr;
    QLabel* LB_Ver = nullptr;
    QLabel* Img_Logo = nullptr;
    QWidget* GP_Right = nullptr;
    QLabel* LB_Title = nullptr;
    QLabel* LB_Server = nullptr;
    QComboBox* CB_Server = nullptr;
    QLabel* LB_Soft = nullptr;
    QComboBox* CB_Soft = nullptr;
    QLabel* LB_DB = nullptr;
    QLineEdit* Edit_DB = nullptr;
    QLabel* LB_User = nullptr;
    QLineEdit* Edit_User = nullptr;
    QLabel* LB_Pwd = nullptr;
    QLineEdit* Edit_Pwd = nullptr;
    QLabel* LB_ServiceLogin = nullptr;
    QPushButton* B_Connect = nullptr;
    QPushButton* B_Cancel = nullptr;
    ClickLabel* LB_Copyright = nullptr;
    ClickLabel* LB_Web = nullptr;
};
