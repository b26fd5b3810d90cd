#pragma once

#include <QList>
#include <optional>
#include <utility>

#include "config/IniText.h"

// Sections and keys of a decoded profile file, with the rules of the Windows profile
// functions: names match without regard to letter case, the first section and the first key
// of a name count, lines before the first section belong to none, and a value is trimmed and
// loses one pair of enclosing quotes.

// The value of the key, or nothing when the section or the key is absent.
std::optional<QString> FindIniValue(const IniDocument& doc, const QString& section, const QString& key);

// Replaces the key's line, or adds the key at the end of its section, or adds the section at
// the end of the document. A value that the reading rules would change is written in quotes.
void SetIniValue(IniDocument& doc, const QString& section, const QString& key, const QString& value);

// Every (section, key) the reading rules can reach, in file order, each name once.
QList<std::pair<QString, QString>> ListIniKeys(const IniDocument& doc);
