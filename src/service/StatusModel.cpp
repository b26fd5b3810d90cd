/*
 * Builds the entries of the status list and sends each one to the window's sink and to the text
 * log. Both StatusEntry overloads end in AddEntry, run inside Guarded so that an exception becomes
 * an error-log line and does not reach the caller. They differ in where the context comes from:
 * the provider, or the caller. The panel methods only format text for the sink and keep no record.
 */
#include "service/StatusModel.h"

#include "base/AppError.h"
#include "base/DateText.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"
#include "transfer/StatusTexts.h"

StatusModel::StatusModel(UiSink& sink, const LogWriter& log, ContextProvider context, NowFunction now)
    : sink_(sink), log_(log), context_(std::move(context)), now_(std::move(now)) {}

QString StatusModel::ServiceStatusText(bool started) {
    return started ? QStringLiteral("已启动服务") : QStringLiteral("已停止服务");
}

ListEntry StatusModel::BuildEntry(EntryKind kind, const QString& text, int count, const EntryContext& context,
                                  const QDateTime& at) {
    ListEntry entry;
    entry.kind = kind;
    entry.imageIndex = StatusTexts::StatusImageIndex(kind);
    entry.status = StatusTexts::StatusWord(kind) + u'[' + QString::number(count) + u']';
    entry.category = StatusTexts::CategoryText(context.M_flag0);
    entry.time = DateText::DefaultDateTime(at);
    entry.accountSet = context.accountSetName;
    entry.customName = context.customName;
    entry.fileName = context.fileName;
    entry.text = text;
    return entry;
}

// One entry makes one line: labelled fields separated by tabs and closed by CRLF.
QString StatusModel::LogRecord(const ListEntry& entry) {
    const QChar tab(u'\t');
    return QStringLiteral("状态：") + entry.status + tab + QStringLiteral("类别：") + entry.category + tab +
           QStringLiteral("时间：") + entry.time + tab + QStringLiteral("账套：") + entry.accountSet + tab +
           QStringLiteral("自定义图文名称：") + entry.customName + tab + QStringLiteral("系统图文名称：") +
           entry.fileName + tab + QStringLiteral("说明：") + entry.text + QStringLiteral("\r\n");
}

// The context is held by reference, so the handlers log the account set that work had filled in by
// the time it threw.
template <typename Work>
void StatusModel::Guarded(const EntryContext& context, Work work) {
    try {
        work();
    } catch (const std::exception& e) {
        log_.WriteErrorLog(0, context.accountSetId, -1, LocationCode::kStatusEntry, ErrorText(e));
    } catch (...) {
        log_.WriteErrorLog(0, context.accountSetId, -1, LocationCode::kStatusEntry, QStringLiteral("未知错误"));
    }
}

void StatusModel::StatusEntry(EntryKind kind, const QString& text) {
    // Declared outside the lambda so that Guarded can see it; if the provider itself throws, the
    // default context is what gets logged.
    EntryContext context;
    Guarded(context, [&] {
        context = context_ ? context_() : EntryContext{};
        AddEntry(kind, text, context);
    });
}

void StatusModel::StatusEntry(EntryKind kind, const QString& text, const EntryContext& context) {
    Guarded(context, [&] { AddEntry(kind, text, context); });
}

void StatusModel::AddEntry(EntryKind kind, const QString& text, const EntryContext& context) {
    // fetch_add returns the value before the addition, so a counter at 0 numbers this entry 1. The
    // number is used up even if a later step throws.
    const int count = count_.fetch_add(1) + 1;
    const QDateTime at = now_ ? now_() : QDateTime::currentDateTime();
    const ListEntry entry = BuildEntry(kind, text, count, context, at);
    // The window comes first: if the sink throws, the text log does not get this entry, and
    // Guarded writes the error instead.
    sink_.AddListEntry(entry);
    log_.WriteTextLog(LogRecord(entry), StatusTexts::LogFolderName(context.M_flag0));
}

// Runs outside Guarded, so an exception from the provider or the sink reaches the caller.
void StatusModel::ShowStatusPanels(const QString& serviceStatus) {
    const EntryContext context = context_ ? context_() : EntryContext{};
    sink_.SetStatusPanels(StatusTexts::AccountPanelText(context.accountSetName),
                          StatusTexts::StatusPanelText(serviceStatus));
}

void StatusModel::ShowRunningStatus(const QString& serviceStatus, const QString& marks) {
    sink_.SetStatusPanel(StatusTexts::RunningStatusPanelText(serviceStatus, marks));
}
