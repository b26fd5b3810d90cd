/*
 * Keeps the latest status text under a mutex, so one thread can set it while another takes a copy,
 * and hands tray notices to tell_ as one text.
 */
#include "app/HeadlessSink.h"

void HeadlessSink::SetStatusPanels(const QString& /*accountPanel*/, const QString& statusPanel) {
    SetStatusPanel(statusPanel);
}

void HeadlessSink::SetStatusPanel(const QString& statusPanel) {
    const std::lock_guard<std::mutex> lock(mutex_);
    statusPanel_ = statusPanel;
}

void HeadlessSink::ShowTrayNotice(const QString& title, const QString& text) {
    tell_(title + QStringLiteral("：") + text);
}

QString HeadlessSink::StatusPanel() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return statusPanel_;
}
