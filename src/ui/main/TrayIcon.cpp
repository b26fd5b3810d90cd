#include "ui/main/TrayIcon.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include "ui/kit/Appearance.h"

bool TrayIcon::Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

TrayIcon::TrayIcon(QWidget* window, const QString& hint, std::function<void()> exitCommand)
    : window_(window), icon_(new QSystemTrayIcon(Appearance::Emblem(), this)), menu_(new QMenu) {
    menu_->setFont(Appearance::WindowFont());
    N_Toggle = menu_->addAction(QStringLiteral("显示窗口"));
    N_Separator = menu_->addSeparator();
    N_Exit = menu_->addAction(QStringLiteral("退出系统"));
    connect(N_Toggle, &QAction::triggered, this, &TrayIcon::ToggleItemClicked);
    connect(N_Exit, &QAction::triggered, this, [exitCommand] { exitCommand(); });
    icon_->setToolTip(hint);
    icon_->setContextMenu(menu_);
    // A double click arrives as a click (Trigger) followed by DoubleClick: only the click
    // toggles, or the window would be shown and hidden again at once.
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) IconClicked();
    });
    icon_->show();
}

QAction* TrayIcon::AddItem(const QString& caption, std::function<void()> command) {
    auto* item = new QAction(caption, menu_);
    menu_->insertAction(N_Separator, item);
    connect(item, &QAction::triggered, this, [command = std::move(command)] { command(); });
    return item;
}

TrayIcon::~TrayIcon() {
    icon_->hide();
    delete menu_;
}

void TrayIcon::IconClicked() {
    if (!window_) return;
    if (window_->isVisible()) {
        window_->hide();
    } else {
        ShowWindow();
    }
}

void TrayIcon::ToggleItemClicked() {
    if (!window_) return;
    if (window_->isVisible()) {
        window_->hide();
        N_Toggle->setText(QStringLiteral("显示窗口"));
    } else {
        ShowWindow();
        N_Toggle->setText(QStringLiteral("隐藏窗口"));
    }
}

void TrayIcon::ShowNotice(const QString& title, const QString& text) {
    constexpr int kNoticeMs = 15000;
    lastNotice_ = {title, text};
    ++noticeCount_;
    icon_->showMessage(title, text, QSystemTrayIcon::Warning, kNoticeMs);
}

void TrayIcon::ShowWindow() {
    window_->showNormal();
    window_->raise();
    window_->activateWindow();
}
