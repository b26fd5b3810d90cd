/*
 * Turns a finished outcome into the sentence shown to the user and into a process exit code. Both
 * look at Failed first, since the row counts mean nothing for a run that could not start or broke
 * off.
 */
#include "restore/RestoreSummary.h"

#include <QDir>
#include <QMap>
#include <QStringList>

namespace RestoreSummary {

QString Text(const RestoreOutcome& outcome) {
    if (outcome.end == RestoreOutcome::End::Failed) return QStringLiteral("无法找回图文：") + outcome.failure;
    if (outcome.rows.isEmpty()) return QStringLiteral("没有找到符合条件的已备份图文。");
    // The map sorts by store name, so the sources appear in that order and not in the order the
    // stores were tried.
    QMap<QString, int> byStore;
    for (const RowRestored& row : outcome.rows)
        if (row.done) ++byStore[row.fromName];
    QStringList sources;
    for (auto it = byStore.cbegin(); it != byStore.cend(); ++it)
        sources.append(QStringLiteral("%1%2条").arg(it.key()).arg(it.value()));
    QString text = QStringLiteral("共%1条：已找回%2条").arg(outcome.rows.size()).arg(outcome.Restored());
    if (!sources.isEmpty()) text += QStringLiteral("（") + sources.join(QStringLiteral("，")) + QStringLiteral("）");
    text += QStringLiteral("，未找回%1条，共%2字节").arg(outcome.NotRestored()).arg(outcome.bytes);
    if (outcome.end == RestoreOutcome::End::Stopped) text += QStringLiteral("；找回已停止");
    text += QStringLiteral("。");
    if (!outcome.reportPath.isEmpty()) text += QStringLiteral("报告：") + QDir::toNativeSeparators(outcome.reportPath);
    return text;
}

int ExitCode(const RestoreOutcome& outcome) {
    if (outcome.end == RestoreOutcome::End::Failed) return 2;
    // AllRestored is false for an empty result and for a stop, even when every row came back, so
    // both give 1.
    return outcome.AllRestored() ? 0 : 1;
}

}  // namespace RestoreSummary
