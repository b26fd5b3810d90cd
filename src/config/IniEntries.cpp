/*
 * Looks up and changes keys in an INI document held as a list of lines. Each call scans the lines
 * afresh: FindSection gives a section's range, FindKeyLine searches inside it and ParseKeyLine
 * splits the line found. Setting a key replaces or inserts lines and leaves the others alone, so
 * remarks and blank lines survive.
 */
#include "config/IniEntries.h"

#include <algorithm>

namespace {

struct KeyLine {
    QString key;
    QString value;
};

bool IsQuote(QChar c) { return c == u'"' || c == u'\''; }

// The size check keeps a lone quote character from counting as its own pair.
bool IsQuoted(const QString& text) { return text.size() >= 2 && IsQuote(text.front()) && text.back() == text.front(); }

// The section name of a header line "[name]", or nothing for any other line.
std::optional<QString> SectionName(const QString& line) {
    const QString text = line.trimmed();
    if (!text.startsWith(u'[')) return std::nullopt;
    const qsizetype close = text.indexOf(u']');
    // A header without its closing bracket still counts, with the rest of the line as its name;
    // text after the bracket is ignored.
    return (close < 0 ? text.mid(1) : text.mid(1, close - 1)).trimmed();
}

std::optional<KeyLine> ParseKeyLine(const QString& line) {
    // The first equals sign splits the line, so "a=b=c" is key "a" with value "b=c". Blanks
    // outside the quotes are trimmed, those inside are kept.
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) return std::nullopt;
    QString value = line.mid(equals + 1).trimmed();
    if (IsQuoted(value)) value = value.mid(1, value.size() - 2);
    return KeyLine{line.left(equals).trimmed(), value};
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Line range [first, end) of the first section of that name: first is its header.
struct SectionRange {
    qsizetype first = -1;
    qsizetype end = -1;
};

SectionRange FindSection(const IniDocument& doc, const QString& section) {
    SectionRange range;
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const std::optional<QString> name = SectionName(doc.lines[i].text);
        if (!name) continue;
        // Any following header ends the range, even one that repeats the name, so keys in a second
        // section of that name are not found.
        if (range.first >= 0) {
            range.end = i;
            return range;
        }
        if (SameName(*name, section)) range.first = i;
    }
    if (range.first >= 0) range.end = doc.lines.size();
    return range;
}

qsizetype FindKeyLine(const IniDocument& doc, const SectionRange& range, const QString& key) {
    for (qsizetype i = range.first + 1; i < range.end; ++i) {
        const std::optional<KeyLine> entry = ParseKeyLine(doc.lines[i].text);
        if (entry && SameName(entry->key, key)) return i;
    }
    return -1;
}

QString StoredValue(const QString& value) {
    // Reading trims and strips one pair of quotes, so values with outer blanks or their own pair
    // get an extra pair: "a" typed with its quotes is stored as ""a"" and reads back with one pair
    // left.
    const bool changedByReading = value.trimmed() != value || IsQuoted(value);
    return changedByReading ? u'"' + value + u'"' : value;
}

IniLine NewLine(QString text) { return IniLine{std::move(text), {}, false}; }

}  // namespace

std::optional<QString> FindIniValue(const IniDocument& doc, const QString& section, const QString& key) {
    const SectionRange range = FindSection(doc, section);
    if (range.first < 0) return std::nullopt;
    const qsizetype at = FindKeyLine(doc, range, key);
    if (at < 0) return std::nullopt;
    return ParseKeyLine(doc.lines[at].text)->value;
}

void SetIniValue(IniDocument& doc, const QString& section, const QString& key, const QString& value) {
    IniLine line = NewLine(key + u'=' + StoredValue(value));
    const SectionRange range = FindSection(doc, section);
    if (range.first < 0) {
        doc.lines.append(NewLine(u'[' + section + u']'));
        doc.lines.append(std::move(line));
        return;
    }
    const qsizetype at = FindKeyLine(doc, range, key);
    if (at >= 0) {
        // The whole line is replaced, so the key takes on the caller's spelling and letter case.
        doc.lines[at] = std::move(line);
        return;
    }
    // After the section's last non-blank line, so blank lines between sections stay between them.
    qsizetype insertAt = range.end;
    while (insertAt - 1 > range.first && doc.lines[insertAt - 1].text.trimmed().isEmpty()) --insertAt;
    doc.lines.insert(insertAt, std::move(line));
}

QList<std::pair<QString, QString>> ListIniKeys(const IniDocument& doc) {
    QList<std::pair<QString, QString>> names;
    std::optional<QString> section;
    for (const IniLine& line : doc.lines) {
        if (const std::optional<QString> header = SectionName(line.text)) {
            section = header;
            continue;
        }
        const std::optional<KeyLine> entry = section ? ParseKeyLine(line.text) : std::nullopt;
        if (!entry) continue;
        // A repeated name is skipped because a lookup would only ever reach its first occurrence.
        const bool known = std::any_of(names.cbegin(), names.cend(), [&](const auto& name) {
            return SameName(name.first, *section) && SameName(name.second, entry->key);
        });
        if (!known) names.append({*section, entry->key});
    }
    return names;
}
