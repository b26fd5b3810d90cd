/*
 * Stores what the core sends to its window so that a test can read it back or wait for it. Each
 * call from the core takes mutex_, appends to the list for its kind and adds a journal line
 * through Note(), which also wakes waiting tests. The getters take the same mutex and return lists
 * of their own, so the test thread and the calling threads don't share a list buffer.
 */
#include "support/RecordingSink.h"

#include <chrono>

#include "base/AppError.h"

using Lock = std::lock_guard<std::mutex>;

namespace {
// A copy that shares nothing with the recorded list. A shared copy handed out would drop its
// reference outside the lock, and the next append, seeing the list no longer shared, would
// grow it in place without an order between the two threads (ThreadSanitizer reports it).
template <typename List>
List Detached(const List& recorded) {
    // Copying a QList only shares its buffer; detach() makes the real copy, so this must run while
    // the caller still holds mutex_.
    List copy = recorded;
    copy.detach();
    return copy;
}
}  // namespace

// Takes no lock itself: mutex_ is not recursive and the callers already hold it. Callers append to
// their own list first, so a woken waiter finds the new record in place.
void RecordingSink::Note(const QString& line) {
    journal_.append(line);
    changed_.notify_all();
}

void RecordingSink::AddListEntry(const ListEntry& entry) {
    Lock lock(mutex_);
    // Checked before anything is stored, so a refused entry leaves no trace in the list or the
    // journal and wakes nobody. The lock is released as the exception unwinds.
    if (!failure_.isEmpty()) throw AppError(failure_);
    entries_.append(entry);
    Note(QStringLiteral("entry ") + entry.status + u' ' + entry.text);
}

void RecordingSink::SetStoreCaption(const QString& caption) {
    Lock lock(mutex_);
    captions_.append(caption);
    Note(QStringLiteral("caption ") + caption);
}

void RecordingSink::ProgressPanel(ProgressOp operation, int fileCount) {
    Lock lock(mutex_);
    panelOps_.append({operation, fileCount});
    Note(QStringLiteral("panel %1 %2").arg(static_cast<int>(operation)).arg(fileCount));
}

void RecordingSink::ShowPartProgress(const PartProgressView& view) {
    Lock lock(mutex_);
    parts_.append(view);
    Note(QStringLiteral("part %1 %2/%3 %4").arg(view.counter).arg(view.position).arg(view.maximum).arg(view.speed));
}

void RecordingSink::SetStatusPanels(const QString& accountPanel, const QString& statusPanel) {
    Lock lock(mutex_);
    statusPanels_.append({accountPanel, statusPanel});
    // The second text is kept twice: a call with "A" and "B" adds the pair (A, B) here and "B" to
    // panel3_, where it lines up in order with the texts from SetStatusPanel(). The journal gets
    // the single line "panels A | B".
    panel3_.append(statusPanel);
    Note(QStringLiteral("panels ") + accountPanel + QStringLiteral(" | ") + statusPanel);
}

void RecordingSink::SetStatusPanel(const QString& statusPanel) {
    Lock lock(mutex_);
    panel3_.append(statusPanel);
    Note(QStringLiteral("panel3 ") + statusPanel);
}

void RecordingSink::SetServiceSwitch(const QString& caption, int imageIndex) {
    Lock lock(mutex_);
    switches_.append({caption, imageIndex});
    Note(QStringLiteral("switch %1 %2").arg(caption).arg(imageIndex));
}

void RecordingSink::ShowWait(const QString& text) {
    Lock lock(mutex_);
    waits_.append(text);
    Note(QStringLiteral("wait ") + text);
}

void RecordingSink::HideWait() {
    Lock lock(mutex_);
    ++hides_;
    Note(QStringLiteral("unwait"));
}

void RecordingSink::ShowInfo(const QString& text) {
    Lock lock(mutex_);
    infos_.append(text);
    Note(QStringLiteral("info ") + text);
}

void RecordingSink::ShowTrayNotice(const QString& title, const QString& text) {
    Lock lock(mutex_);
    // The title is kept only in the journal line.
    notices_.append(text);
    Note(QStringLiteral("notice ") + title + QStringLiteral(" | ") + text);
}

// The hint is dropped, so neither the list nor the journal shows it.
void RecordingSink::SetGivenUpPanel(const QString& text, const QString&) {
    Lock lock(mutex_);
    givenUp_.append(text);
    Note(QStringLiteral("given up ") + text);
}

void RecordingSink::FailEntries(const QString& message) {
    Lock lock(mutex_);
    failure_ = message;
}

QList<ListEntry> RecordingSink::Entries() const {
    Lock lock(mutex_);
    return Detached(entries_);
}

QList<ListEntry> RecordingSink::EntriesOfKind(EntryKind kind) const {
    Lock lock(mutex_);
    // Built fresh under the lock, so there is no shared buffer to detach.
    QList<ListEntry> out;
    for (const ListEntry& e : entries_)
        if (e.kind == kind) out.append(e);
    return out;
}

QStringList RecordingSink::EntryTexts() const {
    Lock lock(mutex_);
    QStringList out;
    for (const ListEntry& e : entries_) out.append(e.text);
    return out;
}

bool RecordingSink::HasEntry(EntryKind kind, const QString& text) const {
    Lock lock(mutex_);
    for (const ListEntry& e : entries_)
        if (e.kind == kind && e.text == text) return true;
    return false;
}

std::optional<ListEntry> RecordingSink::LastEntry() const {
    Lock lock(mutex_);
    if (entries_.isEmpty()) return std::nullopt;
    return entries_.last();
}

QStringList RecordingSink::StoreCaptions() const {
    Lock lock(mutex_);
    return Detached(captions_);
}

QList<std::pair<ProgressOp, int>> RecordingSink::PanelOps() const {
    Lock lock(mutex_);
    return Detached(panelOps_);
}

QList<PartProgressView> RecordingSink::PartProgress() const {
    Lock lock(mutex_);
    return Detached(parts_);
}

QList<std::pair<QString, QString>> RecordingSink::StatusPanels() const {
    Lock lock(mutex_);
    return Detached(statusPanels_);
}

QStringList RecordingSink::StatusPanel3() const {
    Lock lock(mutex_);
    return Detached(panel3_);
}

QList<std::pair<QString, int>> RecordingSink::ServiceSwitches() const {
    Lock lock(mutex_);
    return Detached(switches_);
}

QStringList RecordingSink::WaitTexts() const {
    Lock lock(mutex_);
    return Detached(waits_);
}

int RecordingSink::HideWaitCount() const {
    Lock lock(mutex_);
    return hides_;
}

QStringList RecordingSink::Infos() const {
    Lock lock(mutex_);
    return Detached(infos_);
}

QStringList RecordingSink::TrayNotices() const {
    Lock lock(mutex_);
    return Detached(notices_);
}

QStringList RecordingSink::GivenUpPanels() const {
    Lock lock(mutex_);
    return Detached(givenUp_);
}

QStringList RecordingSink::Journal() const {
    Lock lock(mutex_);
    return Detached(journal_);
}

bool RecordingSink::WaitForEntry(const std::function<bool(const ListEntry&)>& pred, int timeoutMs) {
    // A unique_lock, because the wait has to release mutex_ for AddListEntry() to get in. The
    // condition is tested before the first sleep, so an entry recorded earlier counts at once; on
    // a timeout the result is the last test of the condition. pred runs with mutex_ held and must
    // not call back into this sink, which would deadlock.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (const ListEntry& e : entries_)
            if (pred(e)) return true;
        return false;
    });
}

bool RecordingSink::WaitForEntryText(const QString& text, int timeoutMs) {
    return WaitForEntry([&](const ListEntry& e) { return e.text == text; }, timeoutMs);
}

// Leaves failure_ alone: a sink told to refuse entries still refuses them after this, until
// FailEntries() gets an empty message.
void RecordingSink::Clear() {
    Lock lock(mutex_);
    entries_.clear();
    captions_.clear();
    panelOps_.clear();
    parts_.clear();
    statusPanels_.clear();
    panel3_.clear();
    switches_.clear();
    waits_.clear();
    hides_ = 0;
    infos_.clear();
    notices_.clear();
    givenUp_.clear();
    journal_.clear();
}
