#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "verify/CopyState.h"
#include "verify/VerifyRow.h"

// A file as one store holds it.
struct RemoteFile {
    bool present = false;
    qint64 size = -1;  // -1: the store gave no size
    QString ref;       // what the store needs to fetch it: its listed name, id or link
};

// How the bytes of a copy compare with the local file.
struct ContentAnswer {
    enum class Kind { Same, Differs, Gone, Failed };
    Kind kind = Kind::Same;
    QString detail;
};

// The verdict on one row for one store: the worst state of its files, and what is wrong
// with each file that is not fine ("l_a.jpg缺失；a.jpg大小不符（本地10字节，存储上8字节）").
struct RowFinding {
    qint32 rowId = -1;
    CopyState state = CopyState::Ok;
    QString detail;

    void Add(const QString& name, CopyState fileState, const QString& why = {});
};

namespace RowJudge {

// The copy of a file on the store (looked up by the file's name; the local side tells a
// store whether a name its listing lacks is worth asking for again).
using Lookup = std::function<RemoteFile(const LocalFile& local)>;
// Fetches the copy and compares it with the local file; called only for files present on
// both sides with equal sizes, when the row's content is compared.
using Compare = std::function<ContentAnswer(const LocalFile& local, const RemoteFile& remote)>;

RowFinding Judge(const VerifyRow& row, const Lookup& lookup, const Compare& compare);

// One file: nothing when it is not expected (a variant neither here nor on the store).
std::optional<CopyState> JudgeFile(const LocalFile& local, const RemoteFile& remote, bool rowFile,
                                   bool compareContent, const Compare& compare, QString& why);

}  // namespace RowJudge
