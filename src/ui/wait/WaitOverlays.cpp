/*
 * Lays a shield and a panel over a waiting window and keeps input from it until the wait ends.
 * ShowWait leads to Show, which stores a new pair in pairs_, or to Remove, which deletes it; both
 * finish in UpdateFilter, which keeps the application-wide event filter installed while pairs_ has
 * entries. Input events then pass through eventFilter, where BlocksInputTo looks for the receiver
 * among the shown pairs. The menu state follows AnyShown, so it is worked out after a pair was
 * removed or hidden.
 */
#include "ui/wait/WaitOverlays.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "ui/wait/TFrm_WaitLoading1.h"

namespace {

// EnableActions skips actions with this property whether it enables or disables, so they keep the
// disabled state SetUnbuilt gave them.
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
        if (!action->property(kUnbuiltProperty).toBool()) action->setEnabled(enable);
        if (action->menu()) EnableActions(action->menu(), enable);
    }
}

}  // namespace

WaitOverlays::~WaitOverlays() { RemoveAll(); }

void WaitOverlays::SetUnbuilt(QObject* action) {
    action->setProperty(kUnbuiltProperty, true);
    if (auto* a = qobject_cast<QAction*>(action)) a->setEnabled(false);
}

void WaitOverlays::ShowWait(bool show, const QString& text, QWidget* host) {
    if (show) {
        Show(text, host);
    } else {
        Remove(host);
        // Asked after Remove, so the ended pair no longer counts: with waits over two windows,
        // ending one leaves the menu off and ending the other turns it on.
        EnableMainMenu(!AnyShown());
    }
}

void WaitOverlays::Show(const QString& text, QWidget* host) {
    EnableMainMenu(false);
    Remove(host);  // callers pair their calls; a left-over pair is not stacked under a new one
    Pair pair;
    pair.host = host;
    pair.shield = new TFrm_WaitLoading1(host, TFrm_WaitLoading1::Role::Shield);
    pair.shield->raise();
    pair.shield->show();
    pair.panel = new TFrm_WaitLoading1(host, TFrm_WaitLoading1::Role::Panel);
    pair.panel->SetPanelSize(TFrm_WaitLoading1::PanelSizeFor(host->contentsRect().size()));
    pair.panel->StartAnimation();
    pair.panel->SetContentText(text);
    pair.panel->show();
    pair.panel->raise();
    TFrm_WaitLoading1* panel = pair.panel;
    connect(panel, &TFrm_WaitLoading1::closeClicked, this, [this, panel] { CloseClicked(panel); });
    pairs_.push_back(pair);
    // Needs the new pair in pairs_ already, as the filter is installed only when the list is not
    // empty.
    UpdateFilter();
}

void WaitOverlays::Remove(const QWidget* host) {
    Forget();
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->host != host) {
            ++it;
            continue;
        }
        for (TFrm_WaitLoading1* overlay : {it->panel.data(), it->shield.data()}) {
            if (!overlay) continue;
            overlay->hide();
            delete overlay;
        }
        it = pairs_.erase(it);
    }
    UpdateFilter();
}

void WaitOverlays::RemoveAll() {
    while (!pairs_.empty()) Remove(pairs_.front().host);
}

void WaitOverlays::Forget() {
    std::erase_if(pairs_, [](const Pair& pair) { return !pair.host; });
}

const WaitOverlays::Pair* WaitOverlays::Find(const QWidget* host) const {
    // Newest first, so a null host gives the pair shown last. The returned pointer lies inside
    // pairs_ and holds only until that vector changes.
    for (auto it = pairs_.rbegin(); it != pairs_.rend(); ++it) {
        if (it->host && (!host || it->host == host)) return &*it;
    }
    return nullptr;
}

TFrm_WaitLoading1* WaitOverlays::Shield(const QWidget* host) const {
    const Pair* pair = Find(host);
    return pair ? pair->shield.data() : nullptr;
}

TFrm_WaitLoading1* WaitOverlays::PanelOverlay(const QWidget* host) const {
    const Pair* pair = Find(host);
    return pair ? pair->panel.data() : nullptr;
}

// "X" hides this pair only; the menu comes back unless another window still waits.
void WaitOverlays::CloseClicked(const TFrm_WaitLoading1* panel) {
    for (Pair& pair : pairs_) {
        if (pair.panel != panel) continue;
        // Hidden, not deleted: the panel is the sender of the signal being handled. The pair stays
        // in pairs_ until Remove.
        if (pair.shield) pair.shield->hide();
        if (pair.panel) pair.panel->hide();
    }
    EnableMainMenu(!AnyShown());
}

// Shown and not closed with "X"; a hidden host (the main window in the tray) does not count.
bool WaitOverlays::AnyShown() const {
    for (const Pair& pair : pairs_) {
        if (pair.host && pair.shield && !pair.shield->isHidden()) return true;
    }
    return false;
}

void WaitOverlays::UpdateFilter() {
    const bool needed = !pairs_.empty();
    // filtering_ keeps the filter from being installed twice; qApp is null once the application
    // object is gone.
    if (needed == filtering_ || !qApp) return;
    filtering_ = needed;
    if (needed) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

void WaitOverlays::EnableMainMenu(bool enable) {
    if (mainMenu_) EnableActions(mainMenu_, enable);
}

bool WaitOverlays::BlocksInputTo(QObject* receiver) const {
    if (!receiver->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(receiver);
    for (const Pair& pair : pairs_) {
        if (!pair.host || !pair.shield || pair.shield->isHidden()) continue;
        // Tested before the host: the panel lies over it as its child, and the close button must
        // still get its clicks.
        if (pair.panel && (widget == pair.panel || pair.panel->isAncestorOf(widget))) return false;
        // isAncestorOf stops at window borders, so a separate dialog owned by the host is not
        // blocked by the host's pair.
        if (widget == pair.host || pair.host->isAncestorOf(widget)) return true;
    }
    return false;
}

bool WaitOverlays::eventFilter(QObject* watched, QEvent* event) {
    if (IsInputEvent(event->type()) && BlocksInputTo(watched)) {
        // An accepted ShortcutOverride makes Qt send the key as an ordinary key press instead of
        // firing the shortcut, and that press is swallowed here too.
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
