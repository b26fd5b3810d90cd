#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The byte level of a profile file: encoding detection, line splitting and encoding back.
// Lines keep the bytes they were read from, so that a rewrite leaves every line it did not
// change exactly as it was, even where those bytes do not decode cleanly.

enum class IniEncoding {
    Utf16Le,  // FF FE byte-order mark; also what a new file gets
    Utf8Bom,  // EF BB BF byte-order mark
    Ansi,     // no mark: code page 936
};

struct IniLine {
    QString text;
    QByteArray raw;       // the bytes read for this line, without its line break
    bool hasRaw = false;  // false for a new or changed line
};

struct IniDocument {
    IniEncoding encoding = IniEncoding::Utf16Le;
    QList<IniLine> lines;
};

// Any bytes decode; an empty input is a new document.
IniDocument DecodeIniBytes(const QByteArray& bytes);

// Every line ends with CR LF. When a new or changed line cannot be held by an Ansi or UTF-8
// document, the whole document switches to UTF-16LE first (doc.encoding tells the result).
QByteArray EncodeIniDocument(IniDocument& doc);
