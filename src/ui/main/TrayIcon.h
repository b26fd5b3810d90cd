#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The notification-area icon of the main window with its pop-up menu ("显示窗口"/"隐藏窗口",
// the window's own items, "退出系统"). A click on the icon shows or hides the window; the menu item does the same
// and names what it will do next. Other ways of showing or hiding leave its caption alone.
class TrayIcon : public QObject {
public:
    // Whether this desktop has a notification area at all.
    static bool Available();

    TrayIcon(QWidget* window, const QString& hint, std::function<void()> exitCommand);
    ~TrayIcon() override;

    void IconClicked();        // hide a visible window, else show it and bring it to the front
    void ToggleItemClicked();  // the same, and the item's caption changes
    // A balloon beside the icon; the desktop decides how long it stays.
    void ShowNotice(const QString& title, const QString& text);
    // The last notice handed to the desktop (title, text), as the tests cannot see a balloon.
    std::pair<QString, QString> LastNotice() const { return lastNotice_; }
    int NoticeCount() const { return noticeCount_; }

    // An item below "显示窗口", above the separator and "退出系统".
    QAction* AddItem(const QString& caption, std::function<void()> command);

    QAction* ToggleItem() const { return N_Toggle; }
    QAction* ExitItem() const { return N_Exit; }
    QSystemTrayIcon* Icon() const { return icon_; }

private:
    void ShowWindow();

    QPointer<QWidget> window_;
    QSystemTrayIcon* icon_;
    QMenu* menu_;
    QAction* N_Toggle;
    QAction* N_Separator;
    QAction* N_Exit;
    std::pair<QString, QString> lastNotice_;
    int noticeCount_ = 0;
};
