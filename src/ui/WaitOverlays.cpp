/*
 * Covers a host widget with a shield and a panel while a job runs, and disables the main menu for
 * that time. ShowWait(true) builds the pair and installs an application-wide event filter that
 * swallows mouse and key input to the host; ShowWait(false) takes all of it down. The panel's
 * close button only hides the pair, which also lets input through again.
 */
#include "ui/WaitOverlays.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "ui/TFrm_WaitLoading1.h"

namespace {

const char* const kUnbuiltProperty = "yingceUnbuilt";

bool IsInputEvent(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
    }
}

// A menu or the menu bar, with every submenu.
void EnableActions(QWidget* menu, bool enable) {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        // An action marked by SetUnbuilt stays disabled when the menu comes back; its submenu is
        // still walked.
        if (!action->property(kUnbuiltProperty).toBool()) action->setEnabled(enable);
        if (action->menu()) EnableActions(action->menu(), enable);
    }
}

}  // namespace

WaitOverlays::~WaitOverlays() { Remove(); }

void WaitOverlays::SetUnbuilt(QObject* action) {
    action->setProperty(kUnbuiltProperty, true);
    if (auto* a = qobject_cast<QAction*>(action)) a->setEnabled(false);
}

// Hiding uses neither text nor host, so a null host is fine there; showing needs a real one.
void WaitOverlays::ShowWait(bool show, const QString& text, QWidget* host) {
    if (show) {
        Show(text, host);
    } else {
        EnableMainMenu(true);
        Remove();
    }
}

void WaitOverlays::Show(const QString& text, QWidget* host) {
    EnableMainMenu(false);
    Remove();  // callers pair their calls; a left-over pair is not stacked under a new one
    host_ = host;
    shield_ = new TFrm_WaitLoading1(host, TFrm_WaitLoading1::Role::Shield);
    shield_->raise();
    shield_->show();
    panel_ = new TFrm_WaitLoading1(host, TFrm_WaitLoading1::Role::Panel);
    panel_->SetPanelSize(TFrm_WaitLoading1::PanelSizeFor(host->contentsRect().size()));
    panel_->StartAnimation();
    panel_->SetContentText(text);
    panel_->show();
    // Raised after the shield, so the panel lies on top and its close button can be reached.
    panel_->raise();
    connect(panel_, &TFrm_WaitLoading1::closeClicked, this, &WaitOverlays::CloseClicked);
    qApp->installEventFilter(this);
}

void WaitOverlays::Remove() {
    // qApp is null when this object outlives the application object.
    if (qApp) qApp->removeEventFilter(this);
    for (QPointer<TFrm_WaitLoading1>* overlay : {&panel_, &shield_}) {
        // The pointers turn null by themselves if the overlays were destroyed along with their
        // host.
        if (*overlay) {
            (*overlay)->hide();
            delete overlay->data();
        }
        *overlay = nullptr;
    }
    host_ = nullptr;
}

// Hides and does not delete, since the panel is still emitting its signal. The filter stays
// installed until Remove, but a hidden shield blocks nothing.
void WaitOverlays::CloseClicked() {
    EnableMainMenu(true);
    if (shield_) shield_->hide();
    if (panel_) panel_->hide();
}

void WaitOverlays::EnableMainMenu(bool enable) {
    if (mainMenu_) EnableActions(mainMenu_, enable);
}

bool WaitOverlays::BlocksInputTo(QObject* receiver) const {
    if (!shield_ || !shield_->isVisible() || !host_ || !receiver->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(receiver);
    // The panel lies inside the host, so it has to be let through before the host test.
    if (panel_ && (widget == panel_ || panel_->isAncestorOf(widget))) return false;
    return widget == host_ || host_->isAncestorOf(widget);
}

bool WaitOverlays::eventFilter(QObject* watched, QEvent* event) {
    if (IsInputEvent(event->type()) && BlocksInputTo(watched)) {
        // Returning true ends delivery, so the widget never sees the event.
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
