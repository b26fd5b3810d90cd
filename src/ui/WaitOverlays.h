#pragma once

#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QString>

#include "ui/TFrm_WaitLoading1.h"

// ShowWait and EnableMainMenu: the one pair of wait overlays of the process (shield and
// panel) and the main window's menu. GUI thread only; background work reaches it through
// its window's hand-over.
//
// While the shield is visible, every mouse and keyboard event meant for the host window
// (shortcuts and mnemonics included) is swallowed, so the host takes no input; the panel's
// close button stays usable.
class WaitOverlays : public QObject {
public:
    WaitOverlays() = default;
    ~WaitOverlays() override;
    WaitOverlays(const WaitOverlays&) = delete;
    WaitOverlays& operator=(const WaitOverlays&) = delete;

    // show = true: main menu off, shield and panel laid over the host with the text.
    // show = false: main menu on, both overlays removed. Nothing happens for an overlay
    // that does not exist.
    void ShowWait(bool show, const QString& text, QWidget* host);

    // Every item of the main window's menu, at every level, except the commands that are not
    // part of this build (marked with SetUnbuilt), which stay disabled.
    void EnableMainMenu(bool enable);
    void SetMainMenu(QMenuBar* menu) { mainMenu_ = menu; }

    TFrm_WaitLoading1* Shield() const { return shield_; }
    TFrm_WaitLoading1* PanelOverlay() const { return panel_; }

    // A menu command whose dialog is not part of this build: always disabled.
    static void SetUnbuilt(QObject* action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show(const QString& text, QWidget* host);
    void Remove();
    void CloseClicked();
    bool BlocksInputTo(QObject* receiver) const;

    QPointer<TFrm_WaitLoading1> shield_;
    QPointer<TFrm_WaitLoading1> panel_;
    QPointer<QWidget> host_;
    QPointer<QMenuBar> mainMenu_;
};
