#pragma once

#include <QString>

// Kinds of transfer-list entries; the numbers are those the channel carries.
enum class EntryKind {
    Success = 0,   // 成功
    Failure = 1,   // 失败
    Reminder = 2,  // 提醒
    Error = 3,     // 异常
    Start = 4,     // 启动
    Stop = 5,      // 停止
};

// Kinds of activity marks shown after "[运行中" in the status bar.
enum class MarkKind {
    Picking = 0,   // ● picking, or waiting after a failure
    Between = 1,   // → ready between picks
    NotReady = 2,  // ○ not ready
};

// The texts of the transfer status display, computed in one place for the service, the
// three stores and the main window.
namespace StatusTexts {

QString StatusWord(EntryKind kind);    // empty for an unknown kind
int StatusImageIndex(EntryKind kind);  // -1 (no image) for an unknown kind

QString CategoryText(int M_flag0);   // "备份" when M_flag0 is 1, else "恢复"
QString LogFolderName(int M_flag0);  // "BakLog" when M_flag0 is 1, else "RestoreLog"

// The activity marks after one more tick of the given mark kind: they grow to six equal
// marks and start again; a mark of another kind also starts them again.
QString NextMarks(MarkKind markKind, const QString& marks);

QString StartTimeText(const QString& dateTimeText);  // "启动时间：" + time
QString RunningTimeText(qint64 seconds);             // "已运行时间：1天2小时3分4秒"
QString AccountPanelText(const QString& accountSetName);
QString StatusPanelText(const QString& serviceStatus);
QString RunningStatusPanelText(const QString& serviceStatus, const QString& marks);

// How long a store run took: whole seconds from one second on, else milliseconds.
QString ElapsedText(qint64 elapsedMs);

// The speed label of a file: speed + "[" + KB done + "K/" + KB total + "K]耗时：" + time.
// Kilobytes are bytes div 1024; the speed is taken from those rounded-down kilobytes
// from one second on and from the exact bytes before.
QString SpeedLabelText(qint64 elapsedMs, qint64 doneBytes, qint64 totalBytes);

QString PartCounterText(int partIndex, int partCount);  // "(index + 1)/count"

}  // namespace StatusTexts
