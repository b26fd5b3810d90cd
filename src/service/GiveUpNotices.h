#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <mutex>
#include <optional>

class Clock;
class UiSink;

// What the user hears of rows the service has given up for good (written failed, no pick
// takes them again until the reset) and of an automatic start that did not get the service
// going: a count in the status bar, kept since the program started, and notices from the
// tray for when the window is hidden. Notices about given-up rows come at most once per
// ten minutes of the clock; rows given up in between are summed into the next one, which
// goes out with the next row given up or the next Poll after the ten minutes.
// Any thread; the sink is called outside the lock.
class GiveUpNotices {
public:
    static constexpr qint64 kNoticeGapMs = 10 * 60 * 1000;

    GiveUpNotices(UiSink& sink, Clock& clock, std::function<QString()> title);

    // One row given up, in the backup (true) or the restore direction.
    void RowGivenUp(bool backup);
    // A row whose transfer went through but whose outcome the database kept refusing: left
    // to the administrator, counted with the rows given up and named in the notice.
    void RowLeftUnwritten(bool backup, const QString& name);
    // Sends the rows held back once the gap since the last notice has passed.
    void Poll();
    // The start the program made by itself found the configuration unusable: nothing is
    // transferred until the user steps in. Not held back by the gap of the rows.
    void AutomaticStartFailed();

    int GivenUpCount() const;

    // The texts, made from the counts (and the names of the rows left unwritten).
    static QString NoticeText(int backupRows, int restoreRows);
    static QString NoticeText(int backupRows, int restoreRows, const QStringList& unwritten);
    static QString PanelText(int count);
    static QString StartFailedText();

private:
    struct Held {
        int backup = 0;
        int restore = 0;
        QStringList unwritten;
    };
    // Counts one row and holds it for the next notice: in the direction's count, or, given
    // a name, among the rows left unwritten.
    void Hold(bool backup, const QString& unwrittenName);
    std::optional<Held> TakeDue(qint64 nowMs);  // with mutex_ held
    void Send(const std::optional<Held>& due);

    UiSink& sink_;
    Clock& clock_;
    std::function<QString()> title_;
    mutable std::mutex mutex_;
    int count_ = 0;
    Held held_;
    std::optional<qint64> lastNoticeMs_;
};
