#pragma once

#include <QString>

// Kinds of transfer-list entries.
namespace EntryKind {
constexpr int kSuccess = 0;   // 成功
constexpr int kFailure = 1;   // 失败
constexpr int kReminder = 2;  // 提醒
constexpr int kError = 3;     // 异常
constexpr int kStart = 4;     // 启动
constexpr int kStop = 5;      // 停止
}  // namespace EntryKind

// Kinds of activity marks shown after "[运行中" in the status bar.
namespace MarkKind {
constexpr int kPicking = 0;   // ● picking, or waiting after a failure
constexpr int kBetween = 1;   // → ready between picks
constexpr int kNotReady = 2;  // ○ not ready
}  // namespace MarkKind

// The texts of the transfer status display, computed in one place for the service, the
// three stores and the main window.
namespace StatusTexts {

QString StatusWord(int kind);    // empty for an unknown kind
int StatusImageIndex(int kind);  // -1 (no image) for an unknown kind

QString CategoryText(int M_flag0);   // "备份" when M_flag0 is 1, else "恢复"
QString LogFolderName(int M_flag0);  // "BakLog" when M_flag0 is 1, else "RestoreLog"

// The activity marks after one more tick of the given mark kind: they grow to six equal
// marks and start again; a mark of another kind also starts them again.
QString NextMarks(int markKind, const QString& marks);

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
