#include "ui/dbcfg/TFrm_Srv_DBCfg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QWindow>

#include "base/AppError.h"
#include "base/InfoBox.h"
#include "base/ProcessValues.h"
#include "config/SecretText.h"
#include "config/SettingsFile.h"
#include "db/ConnectionPool.h"
#include "db/DataModule.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"
#include "ui/dbcfg/ProductList.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/DataModuleSlot.h"
#include "ui/kit/UiServices.h"
#include "ui/kit/VersionLabel.h"
#include "ui/kit/WebLinks.h"
#include "ui/wait/WaitOverlays.h"

namespace {
constexpr int kWidth = 694;
constexpr int kHeight = 518;
}  // namespace

TFrm_Srv_DBCfg::TFrm_Srv_DBCfg(UiServices& services, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), services_(services) {
    setObjectName(QStringLiteral("Frm_Srv_DBCfg"));
    setWindowTitle(QStringLiteral("数据库配置"));
    setWindowIcon(Appearance::Emblem());
    setFont(Appearance::WindowFont());
    setFixedSize(kWidth, kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    SetupArtwork();
    row->addWidget(Img_Left);
    row->addWidget(SetupGrid(), 1);
    Img_Left->installEventFilter(this);
}

TFrm_Srv_DBCfg::~TFrm_Srv_DBCfg() {
    handOver_.Close();
    if (worker_) worker_->wait();
}

void TFrm_Srv_DBCfg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    FirstShow();
}

void TFrm_Srv_DBCfg::FirstShow() {
    LB_Ver->setText(FullVersionLabel(services_.values));
    LB_Ver->adjustSize();
    FillProducts();
    if (logins_) {
        // The data folder is the service's: the window reads nothing of it.
        ready_ = true;
        StartWorker([this] { ReadServiceLogin(); });
        return;
    }
    storedProductCode_ = ReadSoftId(services_.values.programFolder);
    const int index = ProductList::IndexOfCode(storedProductCode_);
    CB_Soft->setCurrentIndex(index);
    SetDatabaseHint(index < 0 ? QString()
                              : QStringLiteral("*默认为") + ProductList::DefaultSystemDatabase(storedProductCode_));
    ready_ = true;
    if (mode_ == kReconfigurationMode) {
        const DatabaseSettings& db = services_.values.db;
        CB_Server->setEditText(db.server);
        Edit_User->setText(db.user);
        Edit_DB->setText(db.database);
        Edit_Pwd->setText(db.password);
        FocusServer();
    } else {
        StartConnectWorker();
    }
}

void TFrm_Srv_DBCfg::FillProducts() {
    CB_Soft->clear();
    for (const Product& product : ProductList::All()) CB_Soft->addItem(product.name, product.code);
}

void TFrm_Srv_DBCfg::SetDatabaseHint(const QString& hint) {
    Edit_DB->setToolTip(hint);
    Edit_DB->setPlaceholderText(hint);
}

void TFrm_Srv_DBCfg::FocusServer() {
    CB_Server->setFocus();
    CB_Server->lineEdit()->end(false);
}

void TFrm_Srv_DBCfg::CB_SoftChange() {
    if (!ready_ || CB_Soft->currentIndex() < 0) return;
    const QString name = ProductList::DefaultSystemDatabase(CB_Soft->currentData().toInt());
    Edit_DB->setText(name);
    SetDatabaseHint(QStringLiteral("*默认为") + name);
    Edit_DB->setFocus();
    Edit_DB->end(false);
}

void TFrm_Srv_DBCfg::B_ConnectClick() {
    if (connecting_) return;
    const QList<std::tuple<bool, QString, QWidget*>> checks{
        {CB_Server->currentText().isEmpty(), QStringLiteral("服务器不能为空，请重新输入！"), CB_Server},
        {Edit_DB->text().isEmpty(), QStringLiteral("数据库名不能为空，请重新输入！"), Edit_DB},
        {Edit_User->text().isEmpty(), QStringLiteral("用户名不能为空，请重新输入！"), Edit_User}};
    for (const auto& [empty, message, box] : checks) {
        if (!empty) continue;
        services_.info.ShowInfo(message);
        box->setFocus();
        return;
    }
    StartConnectWorker();
}

void TFrm_Srv_DBCfg::StartConnectWorker() {
    if (logins_) {
        StartWorker([this] { ConnectThroughService(); });
    } else {
        StartWorker([this] { ConnectHere(); });
    }
}

void TFrm_Srv_DBCfg::StartWorker(std::function<void()> work) {
    if (worker_) worker_->wait();  // the last worker has handed back its last step already
    connecting_ = true;
    worker_.reset(QThread::create([this, work = std::move(work)] {
        const ThreadConnectionsRelease release;  // the test's connections close with the job
        try {
            work();
        } catch (const std::exception& e) {
            // Only a failing window step gets here; the attempt itself reports its own errors.
            // A window that has closed meanwhile (the program is ending) is no failure.
            if (!handOver_.IsClosed())
                services_.log.WriteErrorLog(0, services_.values.currentAccountSetId, -1, LocationCode::kDbDialog,
                                            ErrorText(e));
        }
        connecting_ = false;
    }));
    worker_->start();
}

void TFrm_Srv_DBCfg::LB_CopyrightClick() { services_.info.ShowInfo(services_.values.copyrightLine); }

void TFrm_Srv_DBCfg::LB_WebClick() { WebLinks::OpenWebSite(services_); }

void TFrm_Srv_DBCfg::done(int result) {
    services_.values.startupDialog = false;
    Edit_Pwd->clear();  // a typed password is not kept beyond the dialog
    QDialog::done(result);
}

// The worker hands its steps to this window and waits for them: the window stays open
// until it has finished. (The wait overlay takes the clicks; this covers keys and the system.)
void TFrm_Srv_DBCfg::reject() {
    if (!connecting_) QDialog::reject();
}

void TFrm_Srv_DBCfg::closeEvent(QCloseEvent* event) {
    if (connecting_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool TFrm_Srv_DBCfg::FocusNextBox(QObject* box) {
    const QList<std::pair<QObject*, QWidget*>> order{{CB_Server, CB_Soft},  {CB_Server->lineEdit(), CB_Soft},
                                                     {CB_Soft, Edit_DB},    {Edit_DB, Edit_User},
                                                     {Edit_User, Edit_Pwd}, {Edit_Pwd, B_Connect}};
    for (const auto& [from, to] : order) {
        if (from != box) continue;
        to->setFocus();
        return true;
    }
    return false;
}

bool TFrm_Srv_DBCfg::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter) break;
            if (FocusNextBox(watched)) return true;
            // The buttons are not auto-default (Enter in a box moves on instead of connecting);
            // Enter on the focused connect button presses it.
            if (watched == B_Connect) {
                B_Connect->click();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonDblClick:
            if (watched == CB_Soft) CB_SoftChange();
            break;
        case QEvent::MouseButtonPress:
            if (watched == Img_Left || watched == Img_Logo || watched == GP_Right || watched == LB_Server ||
                watched == LB_Soft || watched == LB_DB || watched == LB_User || watched == LB_Pwd) {
                return BeginDrag(static_cast<QMouseEvent*>(event));
            }
            break;
        case QEvent::MouseMove:
            if (dragging_) {
                DragTo(static_cast<QMouseEvent*>(event));
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (dragging_) {
                dragging_ = false;
                return true;
            }
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrm_Srv_DBCfg::mousePressEvent(QMouseEvent* event) {
    if (!BeginDrag(event)) QDialog::mousePressEvent(event);
}

void TFrm_Srv_DBCfg::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        DragTo(event);
    } else {
        QDialog::mouseMoveEvent(event);
    }
}

void TFrm_Srv_DBCfg::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QDialog::mouseReleaseEvent(event);
}

// As if the caption bar had been grabbed: the window manager moves the window where it can;
// elsewhere the window follows the mouse itself.
bool TFrm_Srv_DBCfg::BeginDrag(QMouseEvent* event) {
    if (windowHandle() && windowHandle()->startSystemMove()) return true;
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    return true;
}

void TFrm_Srv_DBCfg::DragTo(QMouseEvent* event) { move(event->globalPosition().toPoint() - dragOffset_); }

void TFrm_Srv_DBCfg::MainShowWait(bool show) {
    services_.wait.ShowWait(show, services_.values.connectingWaitText, this);
}

QString TFrm_Srv_DBCfg::MainEnsureDataModule() {
    if (services_.dataModule.Created()) return message_;
    try {
        services_.dataModule.Create();
        message_.clear();
    } catch (const std::exception& e) {
        message_ = QStringLiteral("创建数据模块失败！详细信息：") + ErrorText(e);
    }
    return message_;
}

DbBoxes TFrm_Srv_DBCfg::MainTakeBoxes(const std::optional<SavedConnection>& saved) {
    if (saved && mode_ == kStartupMode && !savedValuesLoaded_) {
        CB_Server->setEditText(saved->server);
        Edit_DB->setText(saved->database);
        Edit_User->setText(saved->user);
        Edit_Pwd->setText(saved->password);
        if (saved->passwordUnreadable) Edit_Pwd->setPlaceholderText(kRetypeSecretText);
    }
    const int code = CB_Soft->currentIndex() < 0 ? -1 : CB_Soft->currentData().toInt();
    return {CB_Server->currentText(), Edit_DB->text(), Edit_User->text(), Edit_Pwd->text(), code};
}

void TFrm_Srv_DBCfg::MainFailed(const QString& message) {
    services_.info.ShowInfo(message);
    FocusServer();
}

void TFrm_Srv_DBCfg::MainConnected() {
    services_.dataModule.Get()->LoadProfile();
    accept();
}
