#pragma once

#include <QDateTime>
#include <QStatusBar>
#include <QTimer>
#include <functional>

class QLabel;

// The status bar of the main window: start time, running time (refreshed every second),
// account set and service state, in four panels without bevels.
class MainStatusBar : public QStatusBar {
public:
    using NowFunction = std::function<QDateTime()>;

    explicit MainStatusBar(QWidget* parent = nullptr, NowFunction now = {});

    // Panel 0 and the start of the running time; starts the one-second refresh.
    void Start(const QDateTime& startTime);
    void RefreshRunningTime();                                                // panel 1
    void SetPanels(const QString& accountPanel, const QString& statusPanel);  // panels 2 and 3
    void SetStatusPanel(const QString& statusPanel);                          // panel 3
    // Rows given up since the start: hidden until the first, then between the account set and
    // the state, where the narrow window still shows it.
    void SetGivenUpPanel(const QString& text, const QString& hint);
    // The bandwidth limit in force ("限速 512 KiB/s，至 12:00"), asked at every refresh:
    // hidden while the text is empty, between the given-up count and the state.
    void SetBandwidthSource(std::function<QString()> source);

    QString PanelText(int panel) const;
    const QLabel* GivenUpPanel() const { return givenUp_; }
    const QLabel* BandwidthPanel() const { return bandwidth_; }
    bool IsRefreshing() const { return Timer_RunTime.isActive(); }

private:
    QDateTime Now() const;

    NowFunction now_;
    QDateTime startTime_;
    QTimer Timer_RunTime;
    QList<QLabel*> panels_;
    QLabel* givenUp_ = nullptr;
    QLabel* bandwidth_ = nullptr;
    std::function<QString()> bandwidthSource_;
};
