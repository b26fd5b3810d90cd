#pragma once

#include <QString>

// The pieces the program's own temporary file names are made of, on a server or on the
// local disk. A temporary name never grows with the final name: a file name long enough to
// fill the file system's 255 bytes still has a temporary name that fits beside it.
namespace TemporaryNames {

// Random per process rather than the process id: copies on two computers may share one.
// Eight lower-case hexadecimal digits.
QString ProcessMark();

// "<process mark>-<n>", n counting the attempts of this process: two attempts, of this
// copy of the program or of another, never share a temporary file.
QString NextAttempt();

// Whether text has the form NextAttempt() gives.
bool IsAttempt(const QString& text);

// 24 lower-case hexadecimal digits of the SHA-1 of the name's UTF-8 bytes: what stands for
// a final name too long to be spelt out in a temporary name.
QString NameHash(const QString& name);

// Whether text has the form NameHash() gives.
bool IsNameHash(const QString& text);

}  // namespace TemporaryNames
