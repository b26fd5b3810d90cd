#pragma once

#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

#include "ui/wait/TFrm_WaitLoading1.h"

// ShowWait and EnableMainMenu: the wait overlays of the process, one pair (shield and panel)
// per host window, and the main window's menu. GUI thread only; background work reaches it
// through its window's hand-over.
//
// Each window's pair comes and goes with that window's calls: an overlay shown over the main
// window never removes the one over a dialog, and removing one leaves the others. The menu
// stays disabled while any overlay is shown.
//
// While a shield is visible, every mouse and keyboard event meant for its host window
// (shortcuts and mnemonics included) is swallowed, so the host takes no input; the panel's
// close button stays usable.
class WaitOverlays : public QObject {
public:
    WaitOverlays() = default;
    ~WaitOverlays() override;
    WaitOverlays(const WaitOverlays&) = delete;
    WaitOverlays& operator=(const WaitOverlays&) = delete;

    // show = true: main menu off, shield and panel laid over the host with the text (a pair
    // already over that host is replaced). show = false: the host's pair removed, and the
    // main menu on unless another overlay is still shown. Nothing happens for an overlay that
    // does not exist.
    void ShowWait(bool show, const QString& text, QWidget* host);

    // Every item of the main window's menu, at every level, except the commands that are not
    // part of this build (marked with SetUnbuilt), which stay disabled.
    void EnableMainMenu(bool enable);
    void SetMainMenu(QMenuBar* menu) { mainMenu_ = menu; }

    // The pair over the host; without a host, the pair shown last (null when none is shown).
    TFrm_WaitLoading1* Shield(const QWidget* host = nullptr) const;
    TFrm_WaitLoading1* PanelOverlay(const QWidget* host = nullptr) const;

    // A menu command whose dialog is not part of this build: always disabled.
    static void SetUnbuilt(QObject* action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pair {
        QPointer<QWidget> host;
        QPointer<TFrm_WaitLoading1> shield;
        QPointer<TFrm_WaitLoading1> panel;
    };

    void Show(const QString& text, QWidget* host);
    void Remove(const QWidget* host);
    void RemoveAll();
    void Forget();  // pairs whose host is gone (their overlays went with it)
    const Pair* Find(const QWidget* host) const;
    void CloseClicked(const TFrm_WaitLoading1* panel);
    bool AnyShown() const;
    void UpdateFilter();
    bool BlocksInputTo(QObject* receiver) const;

    std::vector<Pair> pairs_;  // in the order shown
    bool filtering_ = false;
    QPointer<QMenuBar> mainMenu_;
};
