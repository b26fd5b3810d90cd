/*
 * Turns UI calls into channel events and remembers those that a later window needs. Send is the
 * common path: under one mutex it updates the kept state and passes the event on, and Replay takes
 * the same mutex to hand that state to a new window. Captions, progress, infos and tray notices
 * are not kept, so they reach only windows attached at the time.
 */
#include "channel/ChannelSink.h"

#include "channel/ChannelMessages.h"

void ChannelSink::Send(const QJsonObject& event, const std::function<void()>& keep) {
    std::lock_guard lock(mutex_);
    if (keep) keep();
    send_(event);
}

void ChannelSink::AddListEntry(const ListEntry& entry) {
    const QJsonObject event = ChannelEvent::Entry(entry);
    Send(event, [&] {
        entries_.append(event);
        // The 201st entry pushes out the oldest.
        if (entries_.size() > kReplayedEntries) entries_.removeFirst();
    });
}

void ChannelSink::SetStoreCaption(const QString& caption) { Send(ChannelEvent::StoreCaption(caption)); }

void ChannelSink::ProgressPanel(ProgressOp operation, int fileCount) {
    Send(ChannelEvent::Progress(operation, fileCount));
}

void ChannelSink::ShowPartProgress(const PartProgressView& view) { Send(ChannelEvent::PartProgress(view)); }

void ChannelSink::SetStatusPanels(const QString& accountPanel, const QString& statusPanel) {
    const QJsonObject event = ChannelEvent::StatusPanels(accountPanel, statusPanel);
    Send(event, [&] {
        panels_ = event;
        // The new panels already carry a status; an older one kept here would be replayed after
        // them and replace it.
        panel3_.reset();
    });
}

void ChannelSink::SetStatusPanel(const QString& statusPanel) {
    const QJsonObject event = ChannelEvent::StatusPanel(statusPanel);
    Send(event, [&] { panel3_ = event; });
}

void ChannelSink::SetServiceSwitch(const QString& caption, int imageIndex) {
    const QJsonObject event = ChannelEvent::Switch(caption, imageIndex);
    Send(event, [&] { switch_ = event; });
}

void ChannelSink::ShowWait(const QString& text) {
    const QJsonObject event = ChannelEvent::ShowWait(text);
    Send(event, [&] { wait_ = event; });
}

void ChannelSink::HideWait() {
    Send(ChannelEvent::HideWait(), [&] { wait_.reset(); });
}

void ChannelSink::ShowInfo(const QString& text) { Send(ChannelEvent::Info(text)); }

void ChannelSink::ShowTrayNotice(const QString& title, const QString& text) {
    Send(ChannelEvent::TrayNotice(title, text));
}

void ChannelSink::SetGivenUpPanel(const QString& text, const QString& hint) {
    const QJsonObject event = ChannelEvent::GivenUp(text, hint);
    Send(event, [&] { givenUp_ = event; });
}

void ChannelSink::Replay(const std::function<void(const QList<QJsonObject>&)>& attach) {
    std::lock_guard lock(mutex_);
    QList<QJsonObject> events = entries_;
    // The single status follows the panels, because it is the newer of the two whenever it is set.
    for (const auto* kept : {&panels_, &panel3_, &switch_, &givenUp_, &wait_})
        if (*kept) events.append(**kept);
    // Still under the mutex, so `attach` must not call this sink, or it would deadlock.
    attach(events);
}
