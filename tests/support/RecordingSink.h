#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "transfer/UiSink.h"

// A window stand-in for tests: records every call of the core, in order, from any thread.
// Each call also adds one line to the journal, for tests that check the order of calls:
//   "entry <status> <text>", "caption <text>", "panel <op> <count>", "part <counter> <pos>/<max> <speed>",
//   "panels <account> | <status>", "panel3 <status>", "switch <caption> <image>", "wait <text>", "unwait",
//   "info <text>", "notice <title> | <text>", "given up <text>"
class RecordingSink : public UiSink {
public:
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

    // From now on AddListEntry throws an AppError with this message instead of recording;
    // an empty message makes it record again.
    void FailEntries(const QString& message);

    QList<ListEntry> Entries() const;  // oldest first
    QList<ListEntry> EntriesOfKind(EntryKind kind) const;
    QStringList EntryTexts() const;
    bool HasEntry(EntryKind kind, const QString& text) const;
    std::optional<ListEntry> LastEntry() const;

    QStringList StoreCaptions() const;
    QList<std::pair<ProgressOp, int>> PanelOps() const;  // (operation, file count)
    QList<PartProgressView> PartProgress() const;
    QList<std::pair<QString, QString>> StatusPanels() const;  // (panel 2, panel 3)
    QStringList StatusPanel3() const;                         // every text panel 3 received, from either call
    QList<std::pair<QString, int>> ServiceSwitches() const;   // (caption, image)
    QStringList WaitTexts() const;                            // shown overlays
    int HideWaitCount() const;
    QStringList Infos() const;
    QStringList TrayNotices() const;    // the texts, in order
    QStringList GivenUpPanels() const;  // every text the count panel received
    QStringList Journal() const;

    // Waits (in real time) until an entry matching pred has been recorded.
    bool WaitForEntry(const std::function<bool(const ListEntry&)>& pred, int timeoutMs);
    bool WaitForEntryText(const QString& text, int timeoutMs);

    void Clear();

private:
    void Note(const QString& line);  // with mutex_ held

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QString failure_;
    QList<ListEntry> entries_;
    QStringList captions_;
    QList<std::pair<ProgressOp, int>> panelOps_;
    QList<PartProgressView> parts_;
    QList<std::pair<QString, QString>> statusPanels_;
    QStringList panel3_;
    QList<std::pair<QString, int>> switches_;
    QStringList waits_;
    int hides_ = 0;
    QStringList infos_;
    QStringList notices_;
    QStringList givenUp_;
    QStringList journal_;
};
