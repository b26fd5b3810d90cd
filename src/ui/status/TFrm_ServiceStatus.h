#pragma once

#include <QDialog>

#include "ui/status/ServiceStatusSource.h"

class QLabel;
class QTextBrowser;
class QTimer;

// 服务状态: the status of the transfers in plain words, the same as `--status` says it (whether
// all is well and why not, each store, the backlog per account set, the notices, the last
// verification), read again every few seconds while the window is open.
class TFrm_ServiceStatus : public QDialog {
public:
    static constexpr int kRefreshMs = 5000;

    TFrm_ServiceStatus(StatusSource source, QWidget* parent);

    // Reads the status and shows it.
    void Refresh();

    // Parts, for the tests.
    QLabel* Headline() const { return headline_; }
    QString BodyText() const;
    QTimer* RefreshTimer() const { return timer_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ShowAbsent(const QString& why);
    void ShowDocument(const ServiceStatusDocument& status);

    StatusSource source_;
    QLabel* headline_;
    QTextBrowser* body_;
    QTimer* timer_;
};
