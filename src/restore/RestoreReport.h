#pragma once

#include <QFile>
#include <QString>

struct RowRestored;

// The report of a restore: a CSV file in UTF-8 with a byte-order mark, a header and one line
// per row asked for, saying what came back from which store or why it did not; its cells
// are neutralised as the verification's report's are. Written as "<report>.part" and named
// when complete.
class RestoreReport {
public:
    explicit RestoreReport(QString path) : path_(std::move(path)) {}

    const QString& Path() const { return path_; }
    QString PartPath() const { return path_ + QStringLiteral(".part"); }

    // Throws AppError.
    void Open();
    void Append(const RowRestored& row);
    // Gives the complete report its name, replacing an older file of it. Throws AppError.
    void Finish();

private:
    void Write(const QStringList& fields);
    [[noreturn]] void Fail(const QString& what, const QString& why = {}) const;

    QString path_;
    QFile file_;
};
