/*
 * Rebuilds server replies from a line-by-line trace and finds the one that explains an outcome.
 * CommandSent notes the command, LineReceived files the following lines under it, and the look-ups
 * then search the finished entries. The pointers they return lead into entries_, so they hold only
 * until the next LineReceived or Clear.
 */
#include "net/FtpReply.h"

#include "net/AnswerQuote.h"

namespace {

// "ddd" at the start of a line; returns the code or 0.
int LeadingCode(const QByteArray& line) {
    if (line.size() < 3) return 0;
    for (int i = 0; i < 3; ++i)
        if (line[i] < '0' || line[i] > '9') return 0;
    return line.left(3).toInt();
}

QByteArray Verb(const QByteArray& command) {
    const qsizetype space = command.indexOf(' ');
    return (space < 0 ? command : command.left(space)).toUpper();
}

QByteArray WithoutLineEnd(QByteArray line) {
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return line;
}

}  // namespace

QString FtpReply::Text() const {
    QString text;
    for (const QString& line : lines) {
        const bool coded = line.size() >= 4 && line[0].isDigit() && line[1].isDigit() && line[2].isDigit() &&
                           (line[3] == u' ' || line[3] == u'-');
        text += (coded ? line.mid(4) : line) + QStringLiteral("\r\n");
    }
    return text;
}

// The base class is built first, so reply.Text() is read before reply is moved into reply_.
FtpReplyError::FtpReplyError(FtpReply reply) : AppError(AnswerQuote::Cut(reply.Text())), reply_(std::move(reply)) {}

QString FtpReply::Raw() const { return lines.join(QStringLiteral("\r\n")); }

void FtpReplyLog::CommandSent(const QByteArray& line) {
    QByteArray command = WithoutLineEnd(line);
    // The password never stays in memory longer than curl keeps it.
    if (Verb(command) == "PASS") command = QByteArrayLiteral("PASS");
    lastCommand_ = command;
}

void FtpReplyLog::LineReceived(const QByteArray& raw) {
    const QByteArray line = WithoutLineEnd(raw).left(kMaxLineBytes);
    if (entries_.isEmpty() || entries_.last().complete) {
        if (entries_.size() >= kMaxReplies) entries_.removeFirst();
        Entry entry;
        // Two replies to one command, such as 150 and 226 to RETR, both carry it, since
        // lastCommand_ stays set.
        entry.command = lastCommand_;
        entry.code = LeadingCode(line);
        entries_.append(entry);
    }
    // With code 211, "211-Features:" leaves the reply open, " UTF8" has code 0 and does too, and
    // "211 End" closes it.
    Entry& current = entries_.last();
    // A reply ends with the line that carries its code followed by a space.
    current.complete = current.code != 0 && LeadingCode(line) == current.code && line.size() >= 4 && line[3] == ' ';
    if (current.code == 0) current.complete = true;  // not a reply line at all; keep it on its own
    // The first 63 lines are stored and one place is held back, so the closing line fits within
    // 64.
    if (current.complete || current.lines.size() < kMaxLinesPerReply - 1) current.lines.append(line);
}

const FtpReplyLog::Entry* FtpReplyLog::LastFor(const QByteArray& verb) const {
    const QByteArray wanted = verb.toUpper();
    for (auto it = entries_.crbegin(); it != entries_.crend(); ++it)
        if (it->complete && Verb(it->command) == wanted) return &*it;
    return nullptr;
}

const FtpReplyLog::Entry* FtpReplyLog::FirstFor(const QByteArray& verb) const {
    const QByteArray wanted = verb.toUpper();
    for (const Entry& entry : entries_)
        if (entry.complete && Verb(entry.command) == wanted) return &entry;
    return nullptr;
}

const FtpReplyLog::Entry* FtpReplyLog::LastRefusalOrReply() const {
    // Refusals are searched first, so a 550 is still found when a later reply, such as 221 to
    // QUIT, was a success.
    for (auto it = entries_.crbegin(); it != entries_.crend(); ++it)
        if (it->complete && it->code >= 400) return &*it;
    for (auto it = entries_.crbegin(); it != entries_.crend(); ++it)
        if (it->complete) return &*it;
    return nullptr;
}
