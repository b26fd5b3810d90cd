#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// One line of the report: a row whose copies are not all fine.
struct ReportLine {
    qint32 accountSetId = 0;
    QString accountSetName;
    qint32 rowId = -1;
    QString fileName;
    QString customName;
    QStringList states;  // per store of the report, in its order; empty where it was not checked
    QString details;
};

// The report of a verification: a CSV file in UTF-8 with a byte-order mark (a spreadsheet
// then opens it with its Chinese intact), a header and one line per row whose copies are
// not all fine.
//
// It is written as "<report>.part" while the verification runs, batch by batch; only the
// length reached after a complete batch counts, and a resumed verification cuts the file
// back to it. Finish() gives the complete report its name, replacing an older file of it.
class VerifyReport {
public:
    VerifyReport(QString path, QStringList storeNames);

    const QString& Path() const { return path_; }
    QString PartPath() const { return path_ + QStringLiteral(".part"); }

    // keepBytes < 0: a new file with the header; else the partial file cut back to that
    // length. Throws AppError.
    void Open(qint64 keepBytes);
    void Append(const ReportLine& line);
    // Everything appended is on disk; returns the file's length. Throws AppError.
    qint64 Flush();
    // Closes the file and gives it the report's name. Throws AppError.
    void Finish();
    void Close() { file_.close(); }

    // A CSV field: quoted when it holds a comma, a quote or a line break; a text a
    // spreadsheet would take for a formula ("=", "+", "-", "@" first) gets a "'" before it.
    static QString Field(const QString& text);

private:
    void Write(const QString& line);
    [[noreturn]] void Fail(const QString& what, const QString& why = {}) const;

    QString path_;
    QStringList storeNames_;
    QFile file_;
};
