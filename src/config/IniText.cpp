#include "config/IniText.h"

#include "base/CodePage936.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <optional>

namespace {

const QByteArray kUtf16Bom("\xFF\xFE", 2);
const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

// A file without a byte-order mark is code page 936 on every system, whatever the
// machine's own code page: the servers the files come from are Chinese Windows.
QString DecodeAnsi(const QByteArray& bytes) { return CodePage936::Decode(bytes); }

std::optional<QByteArray> EncodeChecked(QStringEncoder& encoder, const QString& text) {
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) return std::nullopt;
    return bytes;
}

// The code page holds the text only if its bytes read back as the same text; a value it
// cannot hold switches the file to UTF-16 rather than being stored damaged.
std::optional<QByteArray> EncodeAnsi(const QString& text) {
    std::optional<QByteArray> bytes = CodePage936::Encode(text);
    if (!bytes || DecodeAnsi(*bytes) != text) return std::nullopt;
    return bytes;
}

char16_t UnitAt(const QByteArray& bytes, qsizetype i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
}

// Splits at CR LF, CR or LF, counted in code units of unitSize bytes. A break at the very end
// does not open another line.
QList<QByteArray> SplitLines(const QByteArray& body, int unitSize) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype end = body.size();
    auto unit = [&](qsizetype at) -> char16_t {
        return unitSize == 2 ? UnitAt(body, at) : static_cast<char16_t>(static_cast<unsigned char>(body[at]));
    };
    while (i < end) {
        const char16_t u = unit(i);
        if (u != u'\r' && u != u'\n') {
            i += unitSize;
            continue;
        }
        lines.append(body.mid(start, i - start));
        i += unitSize;
        if (u == u'\r' && i < end && unit(i) == u'\n') i += unitSize;
        start = i;
    }
    if (start < body.size()) lines.append(body.mid(start));
    return lines;
}

QString DecodeLine(const QByteArray& raw, IniEncoding encoding) {
    switch (encoding) {
        case IniEncoding::Utf16Le: {
            QString text(raw.size() / 2, Qt::Uninitialized);
            for (qsizetype i = 0; i + 1 < raw.size(); i += 2) text[i / 2] = QChar(UnitAt(raw, i));
            return text;
        }
        case IniEncoding::Utf8Bom:
            return QString::fromUtf8(raw);
        case IniEncoding::Ansi:
            break;
    }
    return DecodeAnsi(raw);
}

// No byte-order mark (the file's own is written once); lone surrogates pass unchanged.
QByteArray Utf16Bytes(const QString& text) {
    QStringEncoder utf16(QStringConverter::Utf16LE);
    return utf16.encode(text);
}

// The line's bytes in the given encoding, or nothing when the encoding cannot hold it.
std::optional<QByteArray> EncodeLine(const QString& text, IniEncoding encoding) {
    if (encoding == IniEncoding::Utf16Le) return Utf16Bytes(text);
    if (encoding == IniEncoding::Ansi) return EncodeAnsi(text);
    QStringEncoder utf8(QStringConverter::Utf8);
    return EncodeChecked(utf8, text);
}

std::optional<QByteArray> EncodeAll(const IniDocument& doc) {
    const bool utf16 = doc.encoding == IniEncoding::Utf16Le;
    const QByteArray lineBreak = utf16 ? Utf16Bytes(QStringLiteral("\r\n")) : QByteArray("\r\n");
    QByteArray out = utf16 ? kUtf16Bom : doc.encoding == IniEncoding::Utf8Bom ? kUtf8Bom : QByteArray();
    for (const IniLine& line : doc.lines) {
        if (line.hasRaw) {
            out += line.raw;
        } else {
            const std::optional<QByteArray> bytes = EncodeLine(line.text, doc.encoding);
            if (!bytes) return std::nullopt;
            out += *bytes;
        }
        out += lineBreak;
    }
    return out;
}

}  // namespace

IniDocument DecodeIniBytes(const QByteArray& bytes) {
    IniDocument doc;
    QByteArray body;
    if (bytes.isEmpty() || bytes.startsWith(kUtf16Bom)) {
        doc.encoding = IniEncoding::Utf16Le;
        body = bytes.mid(kUtf16Bom.size());
        // A stray last byte is no character; keeping it would shift every unit written after it.
        body.chop(body.size() % 2);
    } else if (bytes.startsWith(kUtf8Bom)) {
        doc.encoding = IniEncoding::Utf8Bom;
        body = bytes.mid(kUtf8Bom.size());
    } else {
        doc.encoding = IniEncoding::Ansi;
        body = bytes;
    }
    const int unitSize = doc.encoding == IniEncoding::Utf16Le ? 2 : 1;
    for (const QByteArray& raw : SplitLines(body, unitSize)) {
        doc.lines.append(IniLine{DecodeLine(raw, doc.encoding), raw, true});
    }
    return doc;
}

QByteArray EncodeIniDocument(IniDocument& doc) {
    if (std::optional<QByteArray> bytes = EncodeAll(doc)) return *bytes;
    // Kept bytes of the old encoding mean nothing in the new one: every line is encoded
    // again from its text.
    doc.encoding = IniEncoding::Utf16Le;
    for (IniLine& line : doc.lines) line.hasRaw = false;
    return *EncodeAll(doc);
}
