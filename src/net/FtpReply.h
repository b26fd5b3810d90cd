#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "base/AppError.h"

// One reply of an FTP server, decoded: its code and its lines as the server sent them.
struct FtpReply {
    int code = 0;  // 0: no reply
    QStringList lines;

    bool IsRefusal() const { return code >= 400; }
    // The lines without their leading codes, each ended by CR LF: "Directory not found.\r\n".
    // This is the text a refusal is reported with.
    QString Text() const;
    // The reply as it came over the wire, lines joined by CR LF: "550 Directory not found.".
    QString Raw() const;
};

// A refusal by the server. The message is the reply's Text(), cut to the length a message
// quotes (AnswerQuote); the whole reply stays available for callers that decide by its code.
class FtpReplyError : public AppError {
public:
    explicit FtpReplyError(FtpReply reply);
    const FtpReply& Reply() const noexcept { return reply_; }

private:
    FtpReply reply_;
};

// The raw exchange of one request, fed line by line from curl's trace of the control
// connection: each command sent and the replies that followed it. Bounded, whatever a server
// sends: a reply keeps its first lines and its closing line, a line its first bytes, and a
// request its latest replies.
class FtpReplyLog {
public:
    static constexpr qsizetype kMaxLinesPerReply = 64;
    static constexpr qsizetype kMaxLineBytes = 1024;
    static constexpr qsizetype kMaxReplies = 128;

    struct Entry {
        QByteArray command;  // the command the reply answers; empty for the greeting
        int code = 0;
        QList<QByteArray> lines;
        bool complete = false;
    };

    void Clear() { entries_.clear(); }
    void CommandSent(const QByteArray& line);
    void LineReceived(const QByteArray& line);

    const QList<Entry>& Entries() const { return entries_; }
    // The last complete reply to a command whose verb (first word) is the one given.
    const Entry* LastFor(const QByteArray& verb) const;
    // The first complete reply to that command: a refusal here came before any transfer.
    const Entry* FirstFor(const QByteArray& verb) const;
    // The last complete refusal (code 400 and above), else the last complete reply.
    const Entry* LastRefusalOrReply() const;

private:
    QByteArray lastCommand_;
    QList<Entry> entries_;
};
