/*
 * Judges the stored copies of backed-up rows against the local files. CheckRows walks a batch and
 * hands the checker's calls to Judge as functions, Judge runs JudgeFile on each variant of a row,
 * and JudgeFile settles a file by presence, then size, then content if asked. The cheap tests come
 * first, so a copy is fetched only when they leave the question open.
 */
#include "verify/RowJudge.h"

namespace RowJudge {

namespace {

CopyState CompareContent(const LocalFile& local, const RemoteFile& remote, const Compare& compare, QString& why) {
    const ContentAnswer answer = compare(local, remote);
    why = answer.detail;
    switch (answer.kind) {
        case ContentAnswer::Kind::Same:
            return CopyState::Ok;
        case ContentAnswer::Kind::Differs:
            return CopyState::ContentDiffers;
        case ContentAnswer::Kind::Gone:
            return CopyState::Missing;
        case ContentAnswer::Kind::Failed:
            return CopyState::NotCheckable;
    }
    // Reached only by a kind outside the enumerators; it counts as not checkable rather than as
    // Ok.
    return CopyState::NotCheckable;
}

}  // namespace

std::optional<CopyState> JudgeFile(const LocalFile& local, const RemoteFile& remote, bool rowFile, bool compareContent,
                                   const Compare& compare, QString& why, bool storeKeeps) {
    why.clear();
    // Only an absent copy is excused; one that is there although the store would not keep it is
    // judged like the others.
    if (local.exists && !storeKeeps && !remote.present) return std::nullopt;
    if (!local.exists && !remote.present) {
        // A variant absent on both sides was never expected, but the row's own file is, so its
        // loss is reported.
        if (!rowFile) return std::nullopt;
        why = QStringLiteral("本地图文也已不存在");
        return CopyState::Missing;
    }
    if (!remote.present) return CopyState::Missing;
    if (!local.exists) {
        why = QStringLiteral("本地图文已不存在，无从比较");
        return CopyState::NotCheckable;
    }
    // A negative size means the store gave none. With 1000 bytes here and 998 there the answer is
    // SizeDiffers, without a download.
    if (remote.size >= 0 && remote.size != local.size) {
        why = QStringLiteral("本地%1字节，存储上%2字节").arg(local.size).arg(remote.size);
        return CopyState::SizeDiffers;
    }
    // Stands before the unknown-size test, so a copy without a size can still be settled by its
    // content.
    if (compareContent) return CompareContent(local, remote, compare, why);
    if (remote.size < 0) {
        why = QStringLiteral("存储没有给出文件大小");
        return CopyState::NotCheckable;
    }
    return CopyState::Ok;
}

RowFinding Judge(const VerifyRow& row, const Lookup& lookup, const Compare& compare, const Keeps& keeps) {
    RowFinding finding;
    finding.rowId = row.id;
    // Such a row gets a single finding, and the store is not asked about it.
    if (!row.unsafeReason.isEmpty()) {
        finding.Add(row.fileName, CopyState::NotCheckable, row.unsafeReason);
        return finding;
    }
    for (qsizetype i = 0; i < row.variants.size(); ++i) {
        const LocalFile& local = row.variants[i];
        QString why;
        const std::optional<CopyState> state =
            JudgeFile(local, lookup(local), i == 0, row.compareContent, compare, why, keeps(local));
        if (state) finding.Add(local.name, *state, why);
    }
    return finding;
}

}  // namespace RowJudge

namespace RowJudge {

QList<RowFinding> CheckRows(CopyChecker& checker, const QList<VerifyRow>& rows) {
    checker.Prepare(rows);
    QList<RowFinding> findings;
    findings.reserve(rows.size());
    for (const VerifyRow& row : rows) {
        // Asked before each row; the throw drops the findings gathered so far in this batch.
        if (checker.StopAsked()) throw VerifyStopped();
        RowFinding finding = Judge(
            row, [&](const LocalFile& local) { return checker.Find(row, local); },
            [&](const LocalFile& local, const RemoteFile& remote) { return checker.Compare(local, remote); },
            [&](const LocalFile& local) { return checker.Keeps(local); });
        checker.Complete(row, finding);
        findings.append(finding);
    }
    return findings;
}

}  // namespace RowJudge
