#pragma once

#include <QTimer>
#include <QWidget>

// A spinning ring of sectors: the wait overlay's and the progress panel's activity indicator.
class ActivityIndicator : public QWidget {
public:
    explicit ActivityIndicator(QWidget* parent = nullptr, QColor colour = Qt::white);

    void SetAnimating(bool on);
    bool IsAnimating() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer timer_;
    QColor colour_;
    int step_ = 0;
};
