/*
 * Answers questions about a store run from its run failure and its entries. When a run failure is
 * set, the failure queries and their messages look at it alone and ignore the entries. The notes
 * and the missing counts read the entries in either case. Remote ids are gathered separately into
 * one comma-separated text.
 */
#include "transfer/StoreResult.h"

QString OutcomeKindName(OutcomeKind kind) {
    switch (kind) {
        case OutcomeKind::Done:
            return QStringLiteral("成功");
        case OutcomeKind::NotOnStore:
            return QStringLiteral("不存在");
        case OutcomeKind::Stopped:
            return QStringLiteral("终止");
        case OutcomeKind::Network:
            return QStringLiteral("网络");
        case OutcomeKind::Authorization:
            return QStringLiteral("授权");
        case OutcomeKind::Refused:
            return QStringLiteral("拒绝");
        case OutcomeKind::Changing:
            return QStringLiteral("变化");
        case OutcomeKind::LocalDisk:
            return QStringLiteral("本地磁盘");
        case OutcomeKind::FolderAway:
            return QStringLiteral("无文件夹");
    }
    return {};
}

QString StoreResult::Messages() const {
    if (runFailure) return runFailure->text;
    QString messages;
    // The texts are joined in entry order with no separator between them.
    for (const EntryResult& entry : entries)
        if (entry.Failed()) messages += entry.text;
    return messages;
}

bool StoreResult::Failed() const {
    if (runFailure) return true;
    for (const EntryResult& entry : entries)
        if (entry.Failed()) return true;
    return false;
}

QStringList StoreResult::Notes() const {
    QStringList notes;
    for (const EntryResult& entry : entries)
        if (!entry.note.isEmpty()) notes.append(entry.note);
    return notes;
}

// Counts by kind alone, without asking whether the entry counts as failed.
int StoreResult::Missing() const {
    int missing = 0;
    for (const EntryResult& entry : entries)
        if (entry.kind == OutcomeKind::NotOnStore) ++missing;
    return missing;
}

// Looks at the first entry alone, so it depends on the order of the entries; with no entries the
// answer is false.
bool StoreResult::MainMissing() const { return !entries.isEmpty() && entries.first().kind == OutcomeKind::NotOnStore; }

bool StoreResult::HasFailure(OutcomeKind kind) const {
    // With a Network run failure, asking for Refused gives false even if an entry was refused.
    if (runFailure) return runFailure->kind == kind;
    for (const EntryResult& entry : entries)
        if (entry.Failed() && entry.kind == kind) return true;
    return false;
}

QString StoreResult::MessagesOf(OutcomeKind kind) const {
    if (runFailure) return runFailure->kind == kind ? runFailure->text : QString();
    QString messages;
    for (const EntryResult& entry : entries)
        if (entry.Failed() && entry.kind == kind) messages += entry.text;
    return messages;
}

void StoreResult::AppendRemoteId(const QString& id) {
    // Makes the optional hold a value while keeping the text it had, then edits it in place:
    // nothing plus "a" gives "a", and adding "b" gives "a,b".
    QString& list = newRemoteId.emplace(newRemoteId.value_or(QString()));
    list = list.isEmpty() ? id : list + QLatin1Char(',') + id;
}
