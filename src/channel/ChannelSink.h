#pragma once

#include <QJsonObject>
#include <QList>
#include <functional>
#include <mutex>
#include <optional>

#include "transfer/UiSink.h"

// The service's UI sink toward the attached windows: each call becomes an event handed to
// `send` (which must never wait on a window), and what a window attaching later must see is
// kept: the newest list entries, the status panels, the switch, the given-up count and a
// wait overlay that still shows.
class ChannelSink final : public UiSink {
public:
    // How many of the newest entries a window that attaches is shown.
    static constexpr int kReplayedEntries = 200;

    explicit ChannelSink(std::function<void(const QJsonObject&)> send) : send_(std::move(send)) {}

    void AddListEntry(const ListEntry& entry) override;
    void SetStoreCaption(const QString& caption) override;
    void ProgressPanel(ProgressOp operation, int fileCount) override;
    void ShowPartProgress(const PartProgressView& view) override;
    void SetStatusPanels(const QString& accountPanel, const QString& statusPanel) override;
    void SetStatusPanel(const QString& statusPanel) override;
    void SetServiceSwitch(const QString& caption, int imageIndex) override;
    void ShowWait(const QString& text) override;
    void HideWait() override;
    void ShowInfo(const QString& text) override;
    void ShowTrayNotice(const QString& title, const QString& text) override;
    void SetGivenUpPanel(const QString& text, const QString& hint) override;

    // Runs `attach` with the events that bring a new window up to date, oldest first, while
    // no other event is sent: the window's queue then continues exactly where they end.
    void Replay(const std::function<void(const QList<QJsonObject>&)>& attach);

private:
    void Send(const QJsonObject& event, const std::function<void()>& keep = {});

    std::function<void(const QJsonObject&)> send_;
    std::mutex mutex_;
    QList<QJsonObject> entries_;
    std::optional<QJsonObject> panels_;
    std::optional<QJsonObject> panel3_;
    std::optional<QJsonObject> switch_;
    std::optional<QJsonObject> givenUp_;
    std::optional<QJsonObject> wait_;
};
