#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "transfer/CopyChecker.h"
#include "transfer/RowFinding.h"
#include "transfer/VerifyRow.h"

namespace RowJudge {

// The copy of a file on the store (looked up by the file's name; the local side tells a
// store whether a name its listing lacks is worth asking for again).
using Lookup = std::function<RemoteFile(const LocalFile& local)>;
// Fetches the copy and compares it with the local file; called only for files present on
// both sides with equal sizes, when the row's content is compared.
using Compare = std::function<ContentAnswer(const LocalFile& local, const RemoteFile& remote)>;
// Whether the store keeps a copy of a local file that is there (its own rule, the one its
// upload follows: the netdisk takes no empty file).
using Keeps = std::function<bool(const LocalFile& local)>;

RowFinding Judge(
    const VerifyRow& row, const Lookup& lookup, const Compare& compare,
    const Keeps& keeps = [](const LocalFile&) { return true; });

// One file: nothing when it is not expected (a variant neither here nor on the store, or
// one the store does not keep and does not have).
std::optional<CopyState> JudgeFile(const LocalFile& local, const RemoteFile& remote, bool rowFile, bool compareContent,
                                   const Compare& compare, QString& why, bool storeKeeps = true);

// The findings of a batch of rows on the checker's store, one per row in the rows' order:
// the store is asked what it holds of each file, and every row is judged by the same rules.
// A stop asked for ends the batch with VerifyStopped.
QList<RowFinding> CheckRows(CopyChecker& checker, const QList<VerifyRow>& rows);

}  // namespace RowJudge
