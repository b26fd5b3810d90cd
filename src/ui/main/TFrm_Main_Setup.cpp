// Building the main window: tool bar, transfer list, progress panel, status bar, menus, tray.
#include <QFrame>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/ProcessValues.h"
#include "config/SetupSettings.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/UiServices.h"
#include "ui/main/MainStatusBar.h"
#include "ui/main/ProgressStrip.h"
#include "ui/main/TFrm_Main.h"
#include "ui/main/TransferListView.h"
#include "ui/main/TrayIcon.h"
#include "ui/wait/WaitOverlays.h"

namespace {

// Size of the area below the menu bar: SetupWindow adds the menu bar's height to kClientHeight,
// but applies the two minimums to the whole window, menu bar included.
constexpr int kClientWidth = 964;
constexpr int kClientHeight = 508;
constexpr int kMinWidth = 880;
constexpr int kMinHeight = 500;
constexpr int kToolBarHeight = 60;
constexpr int kToolButtonWidth = 90;
constexpr int kToolImageSize = 32;

}  // namespace

// Both constructors call this before link_ exists, and the desktop one passes the window to its
// service as UiSink right afterwards. So the widgets the sink methods write to must all be made
// here, and nothing run from here may use link_ or service_.
void TFrm_Main::SetupWindow() {
    setWindowTitle(services_.values.ApplicationTitle());
    setWindowIcon(Appearance::Emblem());
    setFont(Appearance::WindowFont());
    setMinimumSize(kMinWidth, kMinHeight);
    SetupCentral();
    SetupMenus();
    // Needs the menus in place, since the bar's size hint depends on its entries.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    // Centres within the area the desktop leaves free. With 1920x1040 available at 0,0 and a 22
    // pixel menu bar, the window is 964x530 and moves to 959-481=478, 519-264=255. Without a
    // screen the position is left to the platform.
    if (const QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        move(available.center() - rect().center());
    }
}

// The widgets belong to Qt's parent tree; the members only point to them, so the destructor
// deletes none of them.
void TFrm_Main::SetupCentral() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bevel = new QFrame(central);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    column->addWidget(bevel);
    // The bar comes without a parent; adding it to the column makes it a child of central.
    column->addWidget(SetupToolBar());
    LV_Status = new TransferListView(central);
    LV_Status->SetMaxEntries(services_.setup.listMaxEntries);
    // The only row with a stretch factor, so the list takes the height gained when the window
    // grows.
    column->addWidget(LV_Status, 1);
    progress_ = new ProgressStrip(central);
    column->addWidget(progress_);
    setCentralWidget(central);
    statusBar_ = new MainStatusBar(this);
    setStatusBar(statusBar_);
}

// Returns a button without a parent; the caller must put it into a layout, which hands it to that
// layout's widget.
QToolButton* TFrm_Main::ToolButton(const QString& caption, int imageIndex) {
    auto* button = new QToolButton;
    button->setText(caption);
    button->setIcon(Appearance::ToolImage(imageIndex));
    button->setIconSize(QSize(kToolImageSize, kToolImageSize));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFixedSize(kToolButtonWidth, kToolBarHeight);
    return button;
}

QWidget* TFrm_Main::SetupToolBar() {
    auto* bar = new QWidget;
    bar->setFixedHeight(kToolBarHeight);
    // A plain child widget does not paint its palette's window colour unless this is set, so the
    // white below would not show.
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, Qt::white);
    bar->setPalette(palette);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The stopped state is only the starting look: SetServiceSwitch replaces caption and icon
    // later.
    B_X_Gsxx = ToolButton(QStringLiteral("已停止服务"), 1);
    B_X_Sjkpz = ToolButton(QStringLiteral("数据库配置"), 2);
    B_X_Bfhfpz = ToolButton(QStringLiteral("图文配置"), 3);
    B_X_Cshztsj = ToolButton(QStringLiteral("重置图文"), 4);
    B_X_Tcxt = ToolButton(QStringLiteral("退出"), 5);
    // ToolButtons() reads the members, so they must all be assigned before this loop.
    for (QToolButton* button : ToolButtons()) row->addWidget(button);
    row->addStretch();
    connect(B_X_Gsxx, &QToolButton::clicked, this, &TFrm_Main::B_X_GsxxClick);
    connect(B_X_Sjkpz, &QToolButton::clicked, this, &TFrm_Main::B_X_SjkpzClick);
    connect(B_X_Bfhfpz, &QToolButton::clicked, this, &TFrm_Main::B_X_BfhfpzClick);
    connect(B_X_Cshztsj, &QToolButton::clicked, this, &TFrm_Main::B_X_CshztsjClick);
    connect(B_X_Tcxt, &QToolButton::clicked, this, &TFrm_Main::ExitCommand);
    return bar;
}

// The order is the order on the bar, left to right; the entries are null until SetupToolBar has
// made them.
QList<QToolButton*> TFrm_Main::ToolButtons() const { return {B_X_Gsxx, B_X_Sjkpz, B_X_Bfhfpz, B_X_Cshztsj, B_X_Tcxt}; }

QList<QMenu*> TFrm_Main::MainMenus() const { return {MM_System, MM_Tools, MM_Help}; }

void TFrm_Main::SetupMenus() {
    SetupSystemMenu();
    SetupToolsMenu();
    SetupHelpMenu();
    // The wait overlays keep this pointer until the destructor sets it back to null.
    services_.wait.SetMainMenu(menuBar());
}

void TFrm_Main::SetupSystemMenu() {
    MM_System = menuBar()->addMenu(QStringLiteral("系统(&S)"));
    connect(MM_System->addAction(QStringLiteral("数据库配置")), &QAction::triggered, this, &TFrm_Main::B_X_SjkpzClick);
    connect(MM_System->addAction(QStringLiteral("图文配置")), &QAction::triggered, this, &TFrm_Main::B_X_BfhfpzClick);
    connect(MM_System->addAction(QStringLiteral("重置图文")), &QAction::triggered, this, &TFrm_Main::B_X_CshztsjClick);
    MM_System->addSeparator();
    N_Autostart = MM_System->addAction(QStringLiteral("开机启动"));
    N_Autostart->setCheckable(true);
    // Connected to triggered, not toggled: setChecked in AutostartCommand and SetupAutostartMark
    // then corrects the mark without running the command again.
    connect(N_Autostart, &QAction::triggered, this, &TFrm_Main::AutostartCommand);
    // Must follow the creation of N_Autostart, which it dereferences.
    SetupAutostartMark();
    MM_System->addSeparator();
    connect(MM_System->addAction(QStringLiteral("退出系统")), &QAction::triggered, this, &TFrm_Main::ExitCommand);
}

void TFrm_Main::SetupToolsMenu() {
    MM_Tools = menuBar()->addMenu(QStringLiteral("工具(&T)"));
    // Pairs of caption and folder below the program folder. An empty folder under a caption means
    // the program folder itself; an empty caption means a separator.
    const QList<std::pair<QString, QString>> folders{{QStringLiteral("备份日志"), QStringLiteral("BakLog")},
                                                     {QStringLiteral("恢复日志"), QStringLiteral("RestoreLog")},
                                                     {QString(), QString()},
                                                     {QStringLiteral("安装目录"), QString()},
                                                     {QStringLiteral("错误日志"), QStringLiteral("ErrorLog")}};
    for (const auto& [caption, folder] : folders) {
        // Tests the caption, not the folder, because the program folder's entry has an empty
        // folder too.
        if (caption.isEmpty()) {
            MM_Tools->addSeparator();
            continue;
        }
        // The folder is captured by value because the list is gone when the entry is clicked.
        connect(MM_Tools->addAction(caption), &QAction::triggered, this,
                [this, folder = folder] { OpenFolderCommand(folder); });
    }
    MM_Tools->addSeparator();
    connect(MM_Tools->addAction(QStringLiteral("校验备份")), &QAction::triggered, this,
            &TFrm_Main::VerifyBackupsCommand);
    connect(MM_Tools->addAction(QStringLiteral("找回图文")), &QAction::triggered, this,
            &TFrm_Main::RestorePicturesCommand);
    connect(MM_Tools->addAction(QStringLiteral("服务状态")), &QAction::triggered, this,
            &TFrm_Main::ServiceStatusCommand);
    MM_Tools->addSeparator();
    connect(MM_Tools->addAction(QStringLiteral("刷新电脑时间")), &QAction::triggered, this,
            &TFrm_Main::ClockRefreshCommand);
}

void TFrm_Main::SetupHelpMenu() {
    MM_Help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    connect(MM_Help->addAction(QStringLiteral("在线升级")), &QAction::triggered, this, &TFrm_Main::UpdateCommand);
    MM_Help->addSeparator();
    connect(MM_Help->addAction(QStringLiteral("官方网站")), &QAction::triggered, this, &TFrm_Main::WebSiteCommand);
    connect(MM_Help->addAction(QStringLiteral("关于我们")), &QAction::triggered, this, &TFrm_Main::AboutCommand);
}

// Leaves tray_ null when there is no notification area; closeEvent, changeEvent and ShowTrayNotice
// test it before they hide the window or show a notice.
void TFrm_Main::SetupTray() {
    // A trayAvailable function set in the services decides alone; the real check runs only without
    // one.
    const bool available = services_.trayAvailable ? services_.trayAvailable() : TrayIcon::Available();
    if (!available) {
        // Without a notification area a hidden window could not be brought back: the window
        // stays shown and only minimises like any other window.
        services_.log.WriteErrorLog(0, services_.values.currentAccountSetId, -1, LocationCode::kTray,
                                    QStringLiteral("系统托盘不可用，主窗口保持显示"));
        return;
    }
    tray_ = std::make_unique<TrayIcon>(this, services_.values.ApplicationTitle(), [this] { ExitCommand(); });
    tray_->AddItem(QStringLiteral("服务状态"), [this] { ServiceStatusCommand(); });
}
