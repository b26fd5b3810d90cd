#include "stores/KeptCopyName.h"

namespace KeptCopyName {

namespace {

// A name's extension with its dot, or empty: a leading dot (".profile") is no extension.
QString ExtensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot) : QString();
}

qsizetype Utf8Bytes(const QString& text) { return text.toUtf8().size(); }

// The stem cut to at most maxBytes UTF-8 bytes, at a character boundary.
QString CutStem(const QString& stem, qsizetype maxBytes) {
    QString cut = stem;
    while (!cut.isEmpty() && Utf8Bytes(cut) > maxBytes) {
        cut.chop(1);
        if (!cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);
    }
    return cut;
}

}  // namespace

QString For(const QString& finalName, const QDateTime& when, int maxBytes) {
    const QString extension = ExtensionOf(finalName);
    const QString stem = finalName.left(finalName.size() - extension.size());
    const QString mark = u'.' + when.toString(QStringLiteral("yyyyMMddHHmmss"));
    const qsizetype room = maxBytes - Utf8Bytes(mark) - Utf8Bytes(extension);
    return CutStem(stem, qMax<qsizetype>(room, 1)) + mark + extension;
}

}  // namespace KeptCopyName
