#pragma once

#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

class ActivityIndicator;

// The wait overlay: laid over a host window while a background operation runs. One instance
// plays the shield (covers the host, almost invisible, takes the host's input), another the
// panel (a rounded cornflower-blue panel with a spinner and an animated text, centred over
// the host). Both fill the host and follow its size. WaitOverlays creates and pairs them.
class TFrm_WaitLoading1 : public QWidget {
    Q_OBJECT
public:
    enum class Role { Shield, Panel };

    static constexpr int kDesignWidth = 451;
    static constexpr int kDesignHeight = 182;
    static constexpr int kPanelWidth = 450;
    static constexpr int kPanelHeight = 180;
    static constexpr int kTickMs = 500;

    TFrm_WaitLoading1(QWidget* host, Role role);

    Role OverlayRole() const { return role_; }

    // Spinner on, marks cleared, timer on.
    void StartAnimation();
    void SetContentText(const QString& text);
    QString ContentText() const { return LB_Content->text(); }

    // One timer tick: the text loses every "." and gets the next run of one to six marks.
    void TimerTick();

    // The panel's size for a host of this client size, by the designed size.
    static QSize PanelSizeFor(QSize hostClient);
    void SetPanelSize(QSize size);
    QRect PanelGeometry() const { return panel_->geometry(); }
    QWidget* Panel() const { return panel_; }
    QToolButton* CloseButton() const { return B_Close; }
    bool IsAnimating() const;

signals:
    void closeClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetupPanel();
    void PlacePanel();

    Role role_;
    QFrame* panel_ = nullptr;
    ActivityIndicator* spinner_ = nullptr;
    QLabel* LB_Content = nullptr;
    QToolButton* B_Close = nullptr;
    QTimer Timer_Wait;
    QString marks_;
};
