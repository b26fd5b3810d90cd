#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// Daily log files beside the executable: UTF-16LE records, each preceded by FF FE and
// ended by CR LF, in "yyyy-mm-dd.txt" files of the folders BakLog, RestoreLog, ErrorLog.
// Writing never throws and never stops the caller; a record that cannot be written is lost.
class LogWriter {
public:
    using NowFunction = std::function<QDateTime()>;

    explicit LogWriter(QString programFolder, NowFunction now = {});

    void WriteTextLog(const QString& record, const QString& folderName) const noexcept;
    void WriteErrorLog(int a, int accountSetId, int c, const QString& locationCode,
                       const QString& message) const noexcept;

    // The error record as written, without the leading FF FE.
    static QString ErrorRecord(const QDateTime& at, int a, int accountSetId, int c, const QString& locationCode,
                               const QString& message);

    static constexpr int kMaxUnits = 65278;  // longest record and longest file path, in UTF-16 units

private:
    QDateTime Now() const;
    void Append(const QString& folderName, const QString& record) const;

    QString programFolder_;
    NowFunction now_;
};
