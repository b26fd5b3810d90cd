#pragma once

#include <QString>
#include <QStringList>

#include "transfer/StatusTexts.h"

// One finished entry of the transfer list: the seven cells in column order plus the
// entry kind and the status image it is drawn with.
struct ListEntry {
    EntryKind kind = EntryKind::Success;
    int imageIndex = 0;
    QString status;  // status word + "[" + entry count + "]"
    QString category;
    QString time;
    QString accountSet;
    QString customName;
    QString fileName;
    QString text;

    QStringList Cells() const { return {status, category, time, accountSet, customName, fileName, text}; }
};

// What the part counter, the part gauge and the speed label show for the current file.
struct PartProgressView {
    QString counter;      // "2/5"
    qint64 position = 0;  // bytes of the current file done
    qint64 maximum = 0;   // bytes of the current file
    QString speed;        // "512K/s[1024K/4096K]耗时：2秒"
};

// Operations of the progress panel at the bottom of the main window; the numbers are those
// the channel carries.
enum class ProgressOp {
    Begin = 0,       // animation on, files gauge 0..file count, detail cleared, panel shown
    End = 1,         // animation off, panel hidden
    Step = 2,        // files gauge + 1
    ShowDetail = 3,  // part counter, part gauge and speed label shown
    HideDetail = 4,  // the three hidden
};

// The one way the core reaches the main window. The window runs every call on its own
// thread and returns when it is done (directly when called there already), so a caller
// on a background thread waits for the window. The core never touches a widget.
// An implementation may throw; callers that must survive a failed display catch it.
class UiSink {
public:
    virtual ~UiSink() = default;

    // Inserts the entry at the top of the transfer list, selects it and scrolls it into view.
    virtual void AddListEntry(const ListEntry& entry) = 0;

    // The caption of the progress panel naming the store at work, e.g. "[ftp服务器备份中...]".
    virtual void SetStoreCaption(const QString& caption) = 0;

    // One of the ProgressOp operations; fileCount is the files gauge maximum for Begin and
    // ignored otherwise. Any other operation does nothing.
    virtual void ProgressPanel(ProgressOp operation, int fileCount) = 0;

    // Part counter, part gauge and speed label in one hand-over.
    virtual void ShowPartProgress(const PartProgressView& view) = 0;

    // Status bar panel 2 (account set) and panel 3 (service state) in one update.
    virtual void SetStatusPanels(const QString& accountPanel, const QString& statusPanel) = 0;
    // Status bar panel 3 alone (the running form with the activity marks).
    virtual void SetStatusPanel(const QString& statusPanel) = 0;

    // The service switch: its caption ("已启动服务" or "已停止服务") and image (0 started,
    // 1 stopped); its hint is cleared.
    virtual void SetServiceSwitch(const QString& caption, int imageIndex) = 0;

    // The wait overlay over the main window; the main menu is disabled while it shows.
    virtual void ShowWait(const QString& text) = 0;
    virtual void HideWait() = 0;

    // A modal information box titled "提示".
    virtual void ShowInfo(const QString& text) = 0;

    // A notice beside the tray icon, which reaches the user with the window hidden; it asks
    // nothing and blocks nothing.
    virtual void ShowTrayNotice(const QString& title, const QString& text) = 0;
    // The status bar's count of rows given up since the program started ("已放弃：3条"),
    // with the hint that names the remedy.
    virtual void SetGivenUpPanel(const QString& text, const QString& hint) = 0;
};
