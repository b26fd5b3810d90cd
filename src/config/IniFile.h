#pragma once

#include <QList>
#include <QString>
#include <optional>

// One key to write: section, key and its new value.
struct IniWrite {
    QString section;
    QString key;
    QString value;
};

// One key to replace only while it still holds the expected value.
struct IniReplace {
    QString section;
    QString key;
    QString expected;
    QString value;
};

// One profile (INI) file, read and written one key at a time like the Windows profile
// functions: nothing is cached, every call opens the file again. Reading never fails: a
// missing or unreadable file, section or key gives the default. Every write replaces the file
// through a temporary file in the same folder, so the old file stays whole if anything fails.
//
// Files with a UTF-16LE or UTF-8 byte-order mark are read in that encoding, others in code
// page 936. A write keeps the encoding unless the new text does not fit the code page; then
// the file becomes UTF-16LE, as does a new file. Lines that a write does not touch keep their
// bytes; every line is written with CR LF. Writes of any thread or process to one file take
// turns (IniWriteLock), so none puts back a file without the keys another has just written.
class IniFile {
public:
    explicit IniFile(QString path);

    const QString& Path() const { return path_; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // The trimmed text must be a decimal number with an optional sign that fits 32 bits.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;

    // Throw AppError when the file cannot be written (or read for a rewrite), or when a name
    // or the value holds a line break.
    void WriteString(const QString& section, const QString& key, const QString& value) const;
    void WriteInteger(const QString& section, const QString& key, int value) const;
    // Several keys in one replacement of the file: all of them are written, or (on an error)
    // none, and no other writer comes between them.
    void WriteStrings(const QList<IniWrite>& writes) const;
    // Like WriteStrings, but a key that no longer holds its expected value (another writer came
    // first) is left as it is. Returns the replacements made; with none the file is not rewritten.
    QList<IniReplace> ReplaceStrings(const QList<IniReplace>& replacements) const;

    // Every key of every section with its value, as ReadString reads them, in file order.
    QList<IniWrite> ReadAllValues() const;

private:
    QString path_;
};

// The integer a profile value stands for, or nothing ("12abc", "", "99999999999").
std::optional<int> ParseProfileInteger(const QString& text);
