/*
 * Finds out which files of each row a store holds by putting them to the verification's checker as
 * questions of one file each. Ask goes store by store, AskStore opens a checker and feeds it
 * batches, and AskBatch turns the findings into names on the rows. A store's failure is recorded
 * on the rows, while a stop leaves as VerifyStopped.
 */
#include "restore/StoreHoldings.h"

#include <QScopeGuard>

#include "base/AppError.h"
#include "transfer/CopyState.h"
#include "transfer/FileNames.h"
#include "verify/RowJudge.h"

namespace {

struct FileQuestion {
    qsizetype rowIndex = 0;
    QString name;
};

// The question carries a single variant, so the start of the checker's finding can only concern
// that file.
VerifyRow FileAsRow(const FoundRow& row, const QString& name) {
    VerifyRow question{row.record.id, row.record.fileName, row.record.customName, row.record.remoteIds, {}, {}, false};
    question.variants.append({name, {}, false, -1});
    return question;
}

// The checker's first word on the row is about its only file: present without a local copy
// is "无法校验", absent "缺失" (what follows may be about the row's other recorded ids).
bool Present(const RowFinding& finding, const QString& name) {
    return finding.detail.startsWith(name + CopyStates::Text(CopyState::NotCheckable));
}

}  // namespace

StoreHoldings::StoreHoldings(CheckerMaker makeChecker, CheckerContext context)
    : makeChecker_(std::move(makeChecker)), context_(std::move(context)) {
    // The caller's check is copied out first; calling context_.stopAsked from its own replacement
    // would recurse without end.
    const std::function<bool()> outer = context_.stopAsked;
    context_.stopAsked = [this, outer] { return stop_.load() || outer(); };
}

void StoreHoldings::RequestStop() {
    stop_.store(true);
    const std::lock_guard<std::mutex> lock(checkerMutex_);
    if (running_) running_->RequestStop();
}

void StoreHoldings::Ask(const QList<StoreKind>& kinds, QList<FoundRow>& rows) {
    for (const StoreKind kind : kinds) {
        if (stop_.load()) throw VerifyStopped();
        AskStore(kind, rows);
    }
}

void StoreHoldings::AskStore(StoreKind kind, QList<FoundRow>& rows) {
    std::unique_ptr<CopyChecker> checker = makeChecker_(kind, context_);
    {
        const std::lock_guard<std::mutex> lock(checkerMutex_);
        running_ = checker.get();
    }
    // Runs on exceptions as well. Being declared after the checker, it is destroyed first, so
    // running_ is cleared before the checker it points to is gone.
    const auto release = qScopeGuard([&] {
        checker->Close();
        requests_[kind] += checker->Requests();
        const std::lock_guard<std::mutex> lock(checkerMutex_);
        running_ = nullptr;
    });
    // Declared outside the try so that the handler knows the batch that failed: earlier batches
    // keep their answers, and rows from there on get the error.
    qsizetype from = 0;
    try {
        checker->Open();
        for (; from < rows.size(); from += kBatchRows)
            AskBatch(*checker, kind, rows, from, std::min(rows.size(), from + kBatchRows));
    } catch (const VerifyStopped&) {
        throw;
    } catch (const std::exception& e) {
        // An interrupted request can surface as an ordinary error, so a stop is not recorded as
        // the store's failure.
        if (stop_.load()) throw VerifyStopped();
        for (qsizetype i = from; i < rows.size(); ++i) rows[i].stores[kind] = {true, ErrorText(e), {}};
    }
}

void StoreHoldings::AskBatch(CopyChecker& checker, StoreKind kind, QList<FoundRow>& rows, qsizetype from,
                             qsizetype to) {
    QList<VerifyRow> questions;
    QList<FileQuestion> asked;
    for (qsizetype i = from; i < to; ++i) {
        // Marked as asked even for an unsafe name, which then simply has no files. It also clears
        // an earlier answer.
        rows[i].stores[kind] = {true, {}, {}};
        if (!rows[i].unsafeReason.isEmpty()) continue;
        for (const QString& name : FileNames::Variants(rows[i].record.fileName)) {
            questions.append(FileAsRow(rows[i], name));
            // Kept in step with questions: finding q belongs to asked[q], which names the row and
            // file. A row with three variants takes three places in both lists.
            asked.append({i, name});
        }
    }
    const QList<RowFinding> findings = RowJudge::CheckRows(checker, questions);
    for (qsizetype q = 0; q < asked.size() && q < findings.size(); ++q)
        if (Present(findings[q], asked[q].name)) rows[asked[q].rowIndex].stores[kind].names.append(asked[q].name);
}
