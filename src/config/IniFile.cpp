/*
 * Reads and writes values of an INI file, decoding the whole file on each call and keeping nothing
 * in memory between calls. Reads are lenient and treat a file that cannot be opened as empty.
 * Writes are strict: they check the texts, take the lock, read the file, change the document and
 * replace the whole file, and a failed open, read or write throws AppError.
 */
#include "config/IniFile.h"

#include <QDir>
#include <QFile>

#include "base/AppError.h"
#include "config/IniEntries.h"
#include "config/IniText.h"
#include "config/IniWriteLock.h"
#include "config/PrivateFiles.h"

namespace {

QByteArray ReadAllOrEmpty(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

[[noreturn]] void ThrowWriteError(const QString& path, const QString& reason) {
    throw AppError(QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(path) + QStringLiteral(": ") +
                   reason);
}

// The current contents for a rewrite. A file that exists but cannot be read must not be
// replaced by one holding only the new key.
QByteArray ReadForRewrite(const QString& path) {
    QFile file(path);
    // A missing file is a valid start for a write: the document begins empty and the file is
    // created.
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) ThrowWriteError(path, file.errorString());
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so without this check a partly read file
    // would be written back with its remainder lost.
    if (file.error() != QFileDevice::NoError) ThrowWriteError(path, file.errorString());
    return bytes;
}

void ReplaceWholeFile(const QString& path, const QByteArray& bytes) {
    SafeSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) ThrowWriteError(path, file.errorString());
    // A short write counts as a failure and throws before commit is reached.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        ThrowWriteError(path, reason);
    }
    if (!file.commit()) ThrowWriteError(path, file.errorString());
}

// A line break or NUL inside a name or value would add lines of its own to the file.
void CheckSingleLine(const QString& path, const QString& text) {
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n' || c == QChar(0)) ThrowWriteError(path, QStringLiteral("line break in a value"));
    }
}

}  // namespace

// Accepts one optional sign and ASCII digits with blanks around them: " +5 " gives 5, while "",
// "-", "12abc" and "3000000000", which exceeds int, give nothing.
std::optional<int> ParseProfileInteger(const QString& text) {
    const QString trimmed = text.trimmed();
    const qsizetype digitsFrom = trimmed.startsWith(u'-') || trimmed.startsWith(u'+') ? 1 : 0;
    if (trimmed.size() == digitsFrom) return std::nullopt;
    for (qsizetype i = digitsFrom; i < trimmed.size(); ++i) {
        if (trimmed[i] < u'0' || trimmed[i] > u'9') return std::nullopt;
    }
    bool ok = false;
    const int value = trimmed.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

IniFile::IniFile(QString path) : path_(std::move(path)) {}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    const IniDocument doc = DecodeIniBytes(ReadAllOrEmpty(path_));
    // The default stands in only for an absent key; a key with an empty value returns the empty
    // text.
    return FindIniValue(doc, section, key).value_or(defaultValue);
}

int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    const IniDocument doc = DecodeIniBytes(ReadAllOrEmpty(path_));
    const std::optional<QString> text = FindIniValue(doc, section, key);
    if (!text) return defaultValue;
    return ParseProfileInteger(*text).value_or(defaultValue);
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) const {
    WriteStrings({{section, key, value}});
}

void IniFile::WriteStrings(const QList<IniWrite>& writes) const {
    // All texts are checked before the file is touched, so one bad entry stops the whole batch.
    for (const IniWrite& write : writes) {
        CheckSingleLine(path_, write.section);
        CheckSingleLine(path_, write.key);
        CheckSingleLine(path_, write.value);
    }
    // The lock is held from the read to the replacement; otherwise a change another holder of the
    // lock made in between would be overwritten with the older contents.
    const IniWriteLock lock(path_);
    IniDocument doc = DecodeIniBytes(ReadForRewrite(path_));
    for (const IniWrite& write : writes) SetIniValue(doc, write.section, write.key, write.value);
    ReplaceWholeFile(path_, EncodeIniDocument(doc));
}

QList<IniReplace> IniFile::ReplaceStrings(const QList<IniReplace>& replacements) const {
    for (const IniReplace& replace : replacements) {
        CheckSingleLine(path_, replace.section);
        CheckSingleLine(path_, replace.key);
        CheckSingleLine(path_, replace.value);
    }
    const IniWriteLock lock(path_);
    IniDocument doc = DecodeIniBytes(ReadForRewrite(path_));
    QList<IniReplace> made;
    for (const IniReplace& replace : replacements) {
        // An absent key counts as empty, so an expected empty text matches it and the key is
        // added. The comparison is exact, letter case included. Later entries see earlier ones:
        // "a" to "b" followed by "b" to "c" on one key applies both.
        if (FindIniValue(doc, replace.section, replace.key).value_or(QString()) != replace.expected) continue;
        SetIniValue(doc, replace.section, replace.key, replace.value);
        made.append(replace);
    }
    // With no match the file is not rewritten. The returned list holds just the replacements that
    // were made, so a caller can tell which were passed over.
    if (!made.isEmpty()) ReplaceWholeFile(path_, EncodeIniDocument(doc));
    return made;
}

QList<IniWrite> IniFile::ReadAllValues() const {
    const IniDocument doc = DecodeIniBytes(ReadAllOrEmpty(path_));
    QList<IniWrite> values;
    // Each value comes from the same lookup as a single read, so a key written twice reports its
    // first value.
    for (const auto& [section, key] : ListIniKeys(doc))
        values.append({section, key, FindIniValue(doc, section, key).value_or(QString())});
    return values;
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) const {
    WriteString(section, key, QString::number(value));
}
