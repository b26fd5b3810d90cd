#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "channel/ChannelClient.h"
#include "transfer/Clock.h"
#include "transfer/StoreDriver.h"
#include "transfer/UiSink.h"
#include "ui/kit/GuiHandOver.h"

class DataModule;
class MainStatusBar;
class ProgressStrip;
class QAction;
class QDialog;
class QMenu;
class QToolButton;
class ServiceLink;
class TFrm_ServiceStatus;
class TransferListView;
class TransferService;
class TrayIcon;
struct DialogJobs;
struct SystemServices;
struct UiServices;

// The main window: owner of the transfer service and its store drivers (or, attached to the
// system's service, a view of that service's work), the transfer list,
// the progress panel and the status bar, the tool bar, the menus and the tray icon. It lives
// in the notification area: minimising or closing hides it, only the exit command ends the
// program. It is the service's UiSink: every call runs on the GUI thread, and a caller on
// another thread waits for it (GuiHandOver).
class TFrm_Main : public QMainWindow, public UiSink {
public:
    static inline const QString kRefusedWhileRunning = QStringLiteral("当前已开启服务，请先停止服务！");

    static inline const QString kNotThroughServiceText = QStringLiteral("此功能暂不能在连接服务的窗口中使用！");

    // The data module exists: the database dialog has connected before the window is made.
    TFrm_Main(UiServices& services, DataModule& data);
    // The window of the system's service at `channel`: no database, no worker of its own.
    TFrm_Main(UiServices& services, const ChannelClient::Options& channel);
    ~TFrm_Main() override;  // drops window work still asked for, then stops the service

    // The window's own service (the desktop form only).
    TransferService& Service() { return *service_; }
    ServiceLink& Link() { return *link_; }
    // Puts a store driver in its slot (lane 0, or a lane of the rows in flight); the window
    // keeps it for as long as the service lives.
    void AttachStore(StoreKind kind, std::unique_ptr<StoreDriver> driver, int lane = 0);
    // After the exit wait: true when a worker was asked to stop and has not ended yet.
    bool WorkerStillEnding() const;

    // Commands.
    void B_X_GsxxClick();                               // service switch
    void B_X_SjkpzClick();                              // database configuration
    void B_X_BfhfpzClick();                             // storage configuration
    void B_X_CshztsjClick();                            // reset of rows
    void OpenFolderCommand(const QString& folderName);  // empty: the program folder
    void WebSiteCommand();
    void AboutCommand();
    void ExitCommand();  // close request: question (unless an upgrade is pending), then the exit thread
    // Log off, shut down, SIGTERM/SIGINT: the exit sequence without a question, at once on the
    // GUI thread with the hand-over closed (the worker's window work is dropped, so it never
    // waits for the window that waits for it). Nothing when an exit is under way already.
    void EndSession();
    // After the message loop: closes the hand-over, runs the exit's stop if no exit ran, and
    // waits for background work still ending (the worker, the window's jobs, a connecting
    // database dialog) until 15 s after the exit began. Returns what still runs then, empty
    // when nothing does.
    QString EndBackground();
    void AutostartCommand();        // "开机启动": toggle and its message
    void ClockRefreshCommand();     // "刷新电脑时间": on a background job
    void UpdateCommand();           // "在线升级": the update dialog, refused while the service runs
    void VerifyBackupsCommand();    // "校验备份": the verification dialog, also while the service runs
    void RestorePicturesCommand();  // "找回图文": chosen pictures brought back, also while the service runs
    void ServiceStatusCommand();    // "服务状态": the 状态 view, in both forms

    // The update dialog has asked for the upgrader and this process downloaded and verified
    // it (ProcessValues::verifiedUpgrader); a file at the upgrader's place alone is no upgrade.
    bool UpgradePending() const;

    // Background work of the window and its dialogs. Its window effects go through the
    // hand-over; the window waits for the work when it is destroyed, after closing the
    // hand-over, so the work never waits for the window. Closing the hand-over at the exit
    // is the jobs' cancel (a download aborts, a verification stops, a question is not
    // asked); the exit waits for them within its 15 s like for the worker.
    void StartJob(std::function<void()> job);
    int JobsRunning() const;  // GUI thread
    GuiHandOver& HandOver() { return handOver_; }
    SystemServices& System() const;
    // The service is installed: it starts with the machine, the window attaches to it.
    bool ServiceForm() const;

    // UiSink.
    void AddListEntry(const ListEntry& entry) override;
    void SetStoreCaption(const QString& caption) override;
    void ProgressPanel(ProgressOp operation, int fileCount) override;
    void ShowPartProgress(const PartProgressView& view) override;
    void SetStatusPanels(const QString& accountPanel, const QString& statusPanel) override;
    void SetStatusPanel(const QString& statusPanel) override;
    void SetServiceSwitch(const QString& caption, int imageIndex) override;
    void ShowWait(const QString& text) override;
    void HideWait() override;
    void ShowInfo(const QString& text) override;
    void ShowTrayNotice(const QString& title, const QString& text) override;
    void SetGivenUpPanel(const QString& text, const QString& hint) override;

    // Parts, for the tests.
    TransferListView* TransferList() const { return LV_Status; }
    ProgressStrip* Progress() const { return progress_; }
    MainStatusBar* Status() const { return statusBar_; }
    TrayIcon* Tray() const { return tray_.get(); }
    QToolButton* ServiceSwitch() const { return B_X_Gsxx; }
    QList<QToolButton*> ToolButtons() const;
    QList<QMenu*> MainMenus() const;
    bool IsExiting() const { return exiting_; }
    bool IsQuitting() const { return quitting_; }
    QAction* AutostartItem() const { return N_Autostart; }
    TFrm_ServiceStatus* StatusView() const { return statusView_; }  // null until first opened

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Building (TFrm_Main_Setup.cpp).
    void SetupWindow();
    void SetupCentral();
    QWidget* SetupToolBar();
    QToolButton* ToolButton(const QString& caption, int imageIndex);
    void SetupMenus();
    void SetupSystemMenu();
    void SetupToolsMenu();
    void SetupHelpMenu();
    void SetupTray();
    void SetupAutostartMark();

    // throughService: the command also works in a window attached to the service.
    bool RefuseWhileRunning(bool throughService = false);
    // Attached to the service: what only the desktop form does yet is refused, and said.
    bool RefuseWhenAttached();
    DialogJobs JobsForDialogs();
    void ShowModal(QDialog* dialog);
    void BeginExit();
    void RunExitThread();
    QString BackgroundStillRunning() const;
    void FinishExit();
    void StartUpgrader();
    void JoinJobs();

    UiServices& services_;
    DataModule* data_;  // null when attached
    SystemClock clock_;
    GuiHandOver handOver_;
    // Declared before the service: the drivers outlive it.
    std::vector<std::unique_ptr<StoreDriver>> drivers_;
    std::unique_ptr<TransferService> service_;
    std::unique_ptr<ServiceLink> link_;
    std::unique_ptr<TrayIcon> tray_;
    bool firstShown_ = false;
    bool exiting_ = false;
    bool quitting_ = false;
    std::thread exitThread_;
    QElapsedTimer exitClock_;  // since the exit began
    struct Job {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Job> jobs_;

    QToolButton* B_X_Gsxx = nullptr;
    QToolButton* B_X_Sjkpz = nullptr;
    QToolButton* B_X_Bfhfpz = nullptr;
    QToolButton* B_X_Cshztsj = nullptr;
    QToolButton* B_X_Tcxt = nullptr;
    TransferListView* LV_Status = nullptr;
    ProgressStrip* progress_ = nullptr;
    MainStatusBar* statusBar_ = nullptr;
    QMenu* MM_System = nullptr;
    QMenu* MM_Tools = nullptr;
    QMenu* MM_Help = nullptr;
    QAction* N_Autostart = nullptr;
    TFrm_ServiceStatus* statusView_ = nullptr;  // the window's child, hidden when closed
};
