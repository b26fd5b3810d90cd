#pragma once

#include <QByteArray>
#include <QString>

// How much of a service's answer a message quotes: results, list entries and error records
// show the start of an answer, never all of it, so a captive portal's page of 100 KB
// answering once a minute cannot grow the transfer list or the logs by megabytes.
namespace AnswerQuote {

inline constexpr qsizetype kMaxChars = 1024;

// The text cut after kMaxChars characters (never inside a surrogate pair), followed by
// "……（共n字符）" when it was cut.
QString Cut(const QString& text);

// The body read as UTF-8, cut.
QString Of(const QByteArray& body);

}  // namespace AnswerQuote
