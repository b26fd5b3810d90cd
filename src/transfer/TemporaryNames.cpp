/*
 * Makes the parts of a temporary file name and recognises them again. The random mark and the
 * attempt counter are shared by the whole process, so concurrent callers get different names.
 */
#include "transfer/TemporaryNames.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <atomic>

namespace TemporaryNames {

namespace {

constexpr int kHashDigits = 24;

std::atomic<quint64> attempts{0};

bool IsLowerHex(const QString& text) {
    for (const QChar ch : text)
        if (!((ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f'))) return false;
    return !text.isEmpty();
}

}  // namespace

QString ProcessMark() {
    // Padding keeps a small number at the eight digits IsAttempt() demands: 0x1f becomes
    // "0000001f".
    static const QString mark = QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, u'0');
    return mark;
}

QString NextAttempt() { return ProcessMark() + u'-' + QString::number(attempts.fetch_add(1) + 1); }

bool IsAttempt(const QString& text) {
    // Twenty digits hold the largest quint64 count.
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}-[1-9][0-9]{0,19}$"));
    return form.match(text).hasMatch();
}

QString NameHash(const QString& name) {
    return QString::fromLatin1(
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(kHashDigits));
}

bool IsNameHash(const QString& text) { return text.size() == kHashDigits && IsLowerHex(text); }

}  // namespace TemporaryNames
