/*
 * Turns the raw bytes of an MLSD answer into file entries. The listing is cut into lines, each
 * line into facts and a name, and the facts into type, size and time. A line that cannot be used
 * is skipped without an error, so one odd line never costs the rest.
 */
#include "net/FtpMachineListing.h"

#include <QTimeZone>

namespace {

struct Facts {
    QByteArray type;
    qint64 size = -1;
    QDateTime modified;
};

// "20240101000000" or "20240101000000.123": always UTC in a machine listing.
QDateTime ReadModifyTime(const QByteArray& value) {
    // Fourteen characters hold the date and time, so a fraction such as ".123" is cut off. A
    // shorter value fails the time parse and yields an invalid date, the same as no modify fact.
    const QString text = QString::fromLatin1(value.left(14));
    const QDate date = QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(text.mid(8), QStringLiteral("HHmmss"));
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time, QTimeZone::utc());
}

// "type=file;size=12;modify=20240101000000;" -> the facts used; names without case.
Facts ReadFacts(const QByteArray& text) {
    Facts facts;
    for (const QByteArray& fact : text.split(';')) {
        const qsizetype equals = fact.indexOf('=');
        // Also drops the empty piece that split leaves after a closing ';'.
        if (equals <= 0) continue;
        const QByteArray name = fact.left(equals).trimmed().toLower();
        const QByteArray value = fact.mid(equals + 1);
        if (name == "type") facts.type = value.toLower();
        if (name == "modify") facts.modified = ReadModifyTime(value);
        if (name != "size") continue;
        bool ok = false;
        const qint64 size = value.toLongLong(&ok);
        // A negative, overflowing or non-numeric size leaves -1, so it reads as unknown, not as an
        // empty file.
        if (ok && size >= 0) facts.size = size;
    }
    return facts;
}

}  // namespace

QList<FtpListedFile> ParseMachineListing(const QByteArray& listing, const FtpNameCodec& codec) {
    QList<FtpListedFile> files;
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        // The facts end at the first space; the name is everything after it, spaces included.
        const qsizetype space = line.indexOf(' ');
        if (space < 0 || space + 1 >= line.size()) continue;
        const Facts facts = ReadFacts(line.left(space));
        if (facts.type != "file") continue;
        files.append({codec.Decode(line.mid(space + 1)), facts.size, facts.modified});
    }
    return files;
}
