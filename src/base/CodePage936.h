#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Code page 936 (GBK), the system code page of the Chinese Windows servers the program works
// against: the names on an FTP control connection, and config.ini without a byte-order mark
// (the files that program versions on those servers wrote). Linux converts through Qt's ICU
// converter "GBK"; Windows through its own code page 936 (Qt built without ICU has no named
// code pages there).
namespace CodePage936 {

// The bytes of the text; nullopt when a character has no code in the code page (a substitute
// would name another file).
std::optional<QByteArray> Encode(const QString& text);

// The text of bytes in the code page; a byte sequence without a character is replaced.
QString Decode(const QByteArray& bytes);

}  // namespace CodePage936
