/*
 * Stores a notice as JSON and renders it as plain text or as markdown within a byte limit. Both
 * renderings share the identity lines, the line about undelivered messages and the line that
 * closes a shortened list. Plain shows all the items it holds, while Markdown drops items from the
 * end until the text fits.
 */
#include "notice/NoticeMessage.h"

#include <QJsonArray>

namespace {

QJsonArray ToArray(const QStringList& list) { return QJsonArray::fromStringList(list); }

// A value that is no array gives an empty list, and an item that is no string becomes an empty
// one, so positions are kept.
QStringList FromArray(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& item : value.toArray()) list.append(item.toString());
    return list;
}

QStringList IdentityLines(const NoticeMessage& m) {
    return {QStringLiteral("程序：") + m.identity.program, QStringLiteral("计算机：") + m.identity.computer,
            QStringLiteral("客户：") + m.identity.customer, QStringLiteral("时间：") + m.time};
}

QString UndeliveredLine(const NoticeMessage& m) {
    if (m.undelivered <= 0) return {};
    QString line = QStringLiteral("此前另有%1条通知未能送达").arg(m.undelivered);
    if (!m.undeliveredHeadlines.isEmpty())
        line += QStringLiteral("：") + m.undeliveredHeadlines.join(QStringLiteral("；"));
    return line;
}

// itemTotal may be left at 0, so the larger of it and the list's length counts. With itemTotal 50
// and 20 items held, showing 20 is cut; with itemTotal 0 and 5 items, showing 5 is not.
bool ListIsCut(const NoticeMessage& m, qsizetype shown) { return qMax<qsizetype>(m.itemTotal, m.items.size()) > shown; }

int Total(const NoticeMessage& m) { return int(qMax<qsizetype>(m.itemTotal, m.items.size())); }

qsizetype Utf8Size(const QString& text) { return text.toUtf8().size(); }

// Cuts text to at most maxBytes of UTF-8 on a character boundary.
QString CutToBytes(const QString& text, int maxBytes) {
    QString cut;
    qsizetype bytes = 0;
    for (const QChar* it = text.begin(); it != text.end(); ++it) {
        // A surrogate pair is one character in two QChars and has to be kept or dropped whole.
        const int take = (it->isHighSurrogate() && it + 1 != text.end()) ? 2 : 1;
        const QString piece(it, take);
        bytes += Utf8Size(piece);
        // With "a中b" the running sizes are 1, 4 and 5, so a limit of 4 gives "a中" and a limit of 3
        // gives "a".
        if (bytes > maxBytes) break;
        cut += piece;
        it += take - 1;
    }
    return cut;
}

}  // namespace

// undelivered and its headlines are left out: the delivery sets them on the message, so after
// FromJson they are back at 0 and empty.
QJsonObject NoticeMessage::ToJson() const {
    return {{QStringLiteral("event"), event},
            {QStringLiteral("problem"), problem},
            {QStringLiteral("headline"), headline},
            {QStringLiteral("items"), ToArray(items)},
            {QStringLiteral("itemTotal"), itemTotal},
            {QStringLiteral("footer"), footer},
            {QStringLiteral("time"), time},
            {QStringLiteral("program"), identity.program},
            {QStringLiteral("computer"), identity.computer},
            {QStringLiteral("customer"), identity.customer},
            {QStringLiteral("rows"), rows}};
}

// Missing keys read as empty text, false or 0. The key names must stay the same as in ToJson.
NoticeMessage NoticeMessage::FromJson(const QJsonObject& json) {
    NoticeMessage m;
    m.event = json.value(u"event").toString();
    m.problem = json.value(u"problem").toBool();
    m.headline = json.value(u"headline").toString();
    m.items = FromArray(json.value(u"items"));
    m.itemTotal = json.value(u"itemTotal").toInt();
    m.footer = json.value(u"footer").toString();
    m.time = json.value(u"time").toString();
    m.identity = {json.value(u"program").toString(), json.value(u"computer").toString(),
                  json.value(u"customer").toString()};
    m.rows = json.value(u"rows").toInt();
    return m;
}

namespace NoticeText {

QString Title(const NoticeMessage& message) {
    return message.identity.program + QStringLiteral("：") + message.headline;
}

QString CutLine(int total) { return QStringLiteral("…(共%1条，其余见日志)").arg(total); }

QString Plain(const NoticeMessage& m) {
    QStringList lines{m.headline, QString()};
    lines << IdentityLines(m);
    if (!m.items.isEmpty()) {
        lines << QString();
        for (qsizetype i = 0; i < m.items.size(); ++i) lines << QStringLiteral("%1. ").arg(i + 1) + m.items[i];
        if (ListIsCut(m, m.items.size())) lines << CutLine(Total(m));
    }
    if (!m.footer.isEmpty()) lines << QString() << m.footer;
    if (m.undelivered > 0) lines << QString() << UndeliveredLine(m);
    return lines.join(u'\n');
}

QString Markdown(const NoticeMessage& m, int maxBytes) {
    QString head = QStringLiteral("### ") + Title(m) + QStringLiteral("\n\n");
    for (const QString& line : IdentityLines(m)) head += QStringLiteral("- ") + line + u'\n';
    QString tail;
    if (!m.footer.isEmpty()) tail += u'\n' + m.footer + u'\n';
    if (m.undelivered > 0) tail += u'\n' + UndeliveredLine(m) + u'\n';
    // Its room is reserved from the start, because whether items must be left out is known only
    // after the loop.
    const QString cutLine = m.items.isEmpty() ? QString() : CutLine(Total(m)) + u'\n';
    // The 1 is the line break that opens the list. If not even the frame and the closing line fit,
    // the items are given up and head and tail alone are cut to the limit.
    if (maxBytes >= 0 && Utf8Size(head) + Utf8Size(tail) + Utf8Size(cutLine) + 1 > maxBytes)
        return CutToBytes(head + tail, maxBytes);
    QString list = m.items.isEmpty() ? QString() : QStringLiteral("\n");
    qsizetype shown = 0;
    for (; shown < m.items.size(); ++shown) {
        const QString line = QStringLiteral("%1. ").arg(shown + 1) + m.items[shown] + u'\n';
        // Stops at the first item that does not fit, even if a later one is shorter, so the
        // numbering has no gaps.
        if (maxBytes >= 0 &&
            Utf8Size(head) + Utf8Size(list) + Utf8Size(line) + Utf8Size(cutLine) + Utf8Size(tail) > maxBytes)
            break;
        list += line;
    }
    // Also true when all the held items fit but itemTotal says there were more.
    if (ListIsCut(m, shown)) list += cutLine;
    return head + list + tail;
}

}  // namespace NoticeText
