#include "service/GiveUpNotices.h"

#include "transfer/Clock.h"
#include "transfer/UiSink.h"

namespace {

// Names the remedy as the user finds it: the reset dialog is only open while the service is
// stopped, and its check box "重置备份或恢复失败的图文" picks exactly these rows.
const QString kRemedy =
    QStringLiteral("排除原因后，请先停止服务，再用“重置图文”（勾选“重置备份或恢复失败的图文”）让它们重新排队。");

}  // namespace

GiveUpNotices::GiveUpNotices(UiSink& sink, Clock& clock, std::function<QString()> title)
    : sink_(sink), clock_(clock), title_(std::move(title)) {}

void GiveUpNotices::RowGivenUp(bool backup) { Hold(backup, QString()); }

void GiveUpNotices::RowLeftUnwritten(bool backup, const QString& name) { Hold(backup, name); }

void GiveUpNotices::Hold(bool backup, const QString& unwrittenName) {
    int count = 0;
    std::optional<Held> due;
    {
        std::lock_guard lock(mutex_);
        count = ++count_;
        if (unwrittenName.isEmpty()) {
            ++(backup ? held_.backup : held_.restore);
        } else {
            held_.unwritten.append(unwrittenName);
        }
        due = TakeDue(clock_.MonotonicMs());
    }
    sink_.SetGivenUpPanel(PanelText(count), QStringLiteral("这些图文已放弃重试。") + kRemedy);
    Send(due);
}

void GiveUpNotices::Poll() {
    std::optional<Held> due;
    {
        std::lock_guard lock(mutex_);
        due = TakeDue(clock_.MonotonicMs());
    }
    Send(due);
}

void GiveUpNotices::AutomaticStartFailed() { sink_.ShowTrayNotice(title_(), StartFailedText()); }

int GiveUpNotices::GivenUpCount() const {
    std::lock_guard lock(mutex_);
    return count_;
}

std::optional<GiveUpNotices::Held> GiveUpNotices::TakeDue(qint64 nowMs) {
    if (held_.backup == 0 && held_.restore == 0 && held_.unwritten.isEmpty()) return std::nullopt;
    if (lastNoticeMs_ && nowMs - *lastNoticeMs_ < kNoticeGapMs) return std::nullopt;
    lastNoticeMs_ = nowMs;
    return std::exchange(held_, Held{});
}

void GiveUpNotices::Send(const std::optional<Held>& due) {
    if (due) sink_.ShowTrayNotice(title_(), NoticeText(due->backup, due->restore, due->unwritten));
}

QString GiveUpNotices::NoticeText(int backupRows, int restoreRows) {
    QStringList parts;
    if (backupRows > 0) parts << QStringLiteral("有 %1 条图文备份失败").arg(backupRows);
    if (restoreRows > 0) {
        // The leading "有" appears once: 2 backup rows and 1 restore row give "有 2 条图文备份失败、1
        // 条图文恢复失败".
        parts << (parts.isEmpty() ? QStringLiteral("有 %1 条图文恢复失败") : QStringLiteral("%1 条图文恢复失败"))
                     .arg(restoreRows);
    }
    return parts.join(QStringLiteral("、")) + QStringLiteral("，已放弃重试。") + kRemedy;
}

QString GiveUpNotices::NoticeText(int backupRows, int restoreRows, const QStringList& unwritten) {
    QString text = backupRows > 0 || restoreRows > 0 ? NoticeText(backupRows, restoreRows) : QString();
    if (unwritten.isEmpty()) return text;
    // A reset would not help these: the database still lists them as pending. Once it takes
    // the write again, a new start of the service sends and writes them.
    constexpr int kNamesShown = 5;  // a notice stays readable; the list and the logs have every row
    QString names = unwritten.mid(0, kNamesShown).join(QStringLiteral("、"));
    if (unwritten.size() > kNamesShown) names += QStringLiteral("等");
    return text + QStringLiteral("有 %1 条图文已传送，但数据库一再拒绝写回结果，已放弃重试：").arg(unwritten.size()) +
           names + QStringLiteral("。排除数据库拒绝写回的原因后，请停止服务再启动，它们会重新传送并写回。");
}

QString GiveUpNotices::PanelText(int count) { return QStringLiteral("已放弃：%1条").arg(count); }

QString GiveUpNotices::StartFailedText() {
    return QStringLiteral(
        "服务随程序启动时未通过检查（请配置图文），没有备份或恢复任何图文。"
        "请打开主窗口查看提醒，停止服务，在“图文配置”中补全后再启动服务。");
}
