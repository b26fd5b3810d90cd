#pragma once

#include <QByteArray>
#include <QString>

// The generated text file that a store verification sends: four lines, each ended by
// CR LF, in UTF-8 without byte-order mark. Each store brings its own name and wording.
namespace VerificationFile {

QByteArray Content(const QString& customerName, const QString& storeLine, const QString& warningLine,
                   const QString& timeText);

// Writes the content into the program folder under the name, replacing an older file;
// returns the full path. Throws AppError when it cannot be written.
QString Write(const QString& programFolder, const QString& fileName, const QByteArray& content);

}  // namespace VerificationFile
