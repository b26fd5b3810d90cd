/*
 * Turns a secret into one line of text and back: UTF-8 bytes, platform protection, base64, then
 * the marker in front, undone in reverse order. The two directions fail differently: ProtectSecret
 * throws, so its caller gets nothing to store, while UnprotectSecret records the reason and
 * returns an empty text.
 */
#include "config/SecretText.h"

#include <optional>
#include <string>

#include "base/AppError.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"
#include "platform/secret_protection.h"

namespace {

std::string ToStdBytes(const QByteArray& bytes) { return std::string(bytes.constData(), bytes.size()); }

QByteArray ToByteArray(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void RecordFailure(const LogWriter* log, const QString& what, const QString& reason) {
    if (!log) return;
    const QString subject = what.isEmpty() ? QString() : QStringLiteral("（") + what + QStringLiteral("）");
    log->WriteErrorLog(0, 0, -1, LocationCode::kSecretValue,
                       QStringLiteral("已保护的值无法还原，按空值读取") + subject + QStringLiteral("：") + reason);
}

}  // namespace

bool IsProtectedSecret(const QString& stored) { return stored.startsWith(kSecretMarker); }

QString ProtectSecret(const QString& plain) {
    // Stored without a marker, an empty secret later comes back through the plain path of
    // UnprotectSecret.
    if (plain.isEmpty()) return {};
    std::string error;
    const std::optional<std::string> sealed = platform::ProtectBytes(ToStdBytes(plain.toUtf8()), &error);
    if (!sealed) throw AppError(QStringLiteral("Unable to protect a secret value: ") + QString::fromStdString(error));
    // Base64 is pure ASCII, so Latin-1 loses nothing, and it holds no line break that IniFile
    // would refuse.
    return kSecretMarker.toString() + QString::fromLatin1(ToByteArray(*sealed).toBase64());
}

QString UnprotectSecret(const QString& stored, const LogWriter* log, const QString& what) {
    if (!IsProtectedSecret(stored)) return stored;
    const QByteArray encoded = QStringView(stored).mid(kSecretMarker.size()).toLatin1();
    // The abort option matters: the default decoding skips invalid characters and would pass
    // altered bytes on to UnprotectBytes.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        RecordFailure(log, what, QStringLiteral("the protected value is damaged (not base64)"));
        return {};
    }
    std::string error;
    const std::optional<std::string> plain = platform::UnprotectBytes(ToStdBytes(*decoded), &error);
    if (!plain) {
        RecordFailure(log, what, QString::fromStdString(error));
        return {};
    }
    return QString::fromUtf8(ToByteArray(*plain));
}
