/*
 * Turns secrets into text for a profile file and back. ProtectSecret seals the UTF-8 bytes in the
 * process's scope and stores them as that scope's marker followed by base64. Reading goes the
 * other way: ScopeOf finds the scope from the marker, OpenIn compares it with the wanted one, and
 * Open decodes and unseals. A failed read comes back as a SecretRead with a reason, while a failed
 * protection throws.
 */
#include "config/SecretText.h"

#include <optional>
#include <string>

#include "base/AppError.h"
#include "config/SecretScope.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"

namespace {

std::string ToStdBytes(const QByteArray& bytes) { return std::string(bytes.constData(), bytes.size()); }

QByteArray ToByteArray(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QStringView MarkerOf(platform::SecretScope scope) {
    return scope == platform::SecretScope::kService ? kServiceSecretMarker : kSecretMarker;
}

// No marker means plain text, which is a valid stored form and not an error.
std::optional<platform::SecretScope> ScopeOf(const QString& stored) {
    if (stored.startsWith(kSecretMarker)) return platform::SecretScope::kUser;
    if (stored.startsWith(kServiceSecretMarker)) return platform::SecretScope::kService;
    return std::nullopt;
}

QString ScopeName(platform::SecretScope scope) {
    return scope == platform::SecretScope::kService ? QStringLiteral("the service's scope")
                                                    : QStringLiteral("a logged-on user's own scope");
}

// The value stays empty, so callers must look at unreadable to tell a failure from an empty
// secret.
SecretRead Unreadable(QString reason) { return SecretRead{{}, true, std::move(reason)}; }

// Opens a value of the keeping's scope; the marker has been checked.
SecretRead Open(const QString& stored, const platform::SecretKeeping& keeping) {
    const QByteArray encoded = QStringView(stored).mid(MarkerOf(keeping.scope).size()).toLatin1();
    // By default Qt skips characters that are not base64. Aborting instead reports damaged text as
    // such, rather than passing altered bytes on to UnprotectBytes.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return Unreadable(QStringLiteral("the protected value is damaged (not base64)"));
    std::string error;
    const std::optional<std::string> plain = platform::UnprotectBytes(keeping, ToStdBytes(*decoded), &error);
    if (!plain) return Unreadable(QString::fromStdString(error));
    return SecretRead{QString::fromUtf8(ToByteArray(*plain)), false, {}};
}

SecretRead OpenIn(const QString& stored, const platform::SecretKeeping& keeping) {
    const std::optional<platform::SecretScope> scope = ScopeOf(stored);
    if (!scope) return SecretRead{stored, false, {}};
    // A value of the other scope is refused before any attempt to unseal it, so the reason can
    // name both scopes.
    if (*scope != keeping.scope) {
        return Unreadable(QStringLiteral("the value was protected in ") + ScopeName(*scope) +
                          QStringLiteral(", this program runs in ") + ScopeName(keeping.scope));
    }
    return Open(stored, keeping);
}

void RecordFailure(const LogWriter* log, const QString& what, const QString& reason) {
    if (!log) return;
    const QString subject = what.isEmpty() ? QString() : QStringLiteral("（") + what + QStringLiteral("）");
    log->WriteErrorLog(0, 0, -1, LocationCode::kSecretValue,
                       QStringLiteral("已保护的值无法还原") + subject + QStringLiteral("，") + kRetypeSecretText +
                           QStringLiteral("：") + reason);
}

}  // namespace

bool IsProtectedSecret(const QString& stored) { return ScopeOf(stored).has_value(); }

QString ProtectSecret(const QString& plain) {
    // An empty secret is stored as empty text without a marker, and so reads back as empty plain
    // text.
    if (plain.isEmpty()) return {};
    // The keeping is fetched once, so the marker and the sealed bytes agree even if the process's
    // scope is changed meanwhile.
    const platform::SecretKeeping keeping = ProcessSecretKeeping();
    std::string error;
    const std::optional<std::string> sealed = platform::ProtectBytes(keeping, ToStdBytes(plain.toUtf8()), &error);
    if (!sealed) throw AppError(QStringLiteral("Unable to protect a secret value: ") + QString::fromStdString(error));
    return MarkerOf(keeping.scope).toString() + QString::fromLatin1(ToByteArray(*sealed).toBase64());
}

SecretRead ReadSecretText(const QString& stored, const LogWriter* log, const QString& what) {
    SecretRead read = OpenIn(stored, ProcessSecretKeeping());
    if (read.unreadable) RecordFailure(log, what, read.reason);
    return read;
}

// Tries to open the value rather than judging by its marker, so damaged text of the right scope
// counts as unreadable too. Unlike ReadSecretText it records nothing, which suits checks over many
// settings.
bool IsUnreadableSecret(const QString& stored) {
    return IsProtectedSecret(stored) && OpenIn(stored, ProcessSecretKeeping()).unreadable;
}

// A default keeping is the user's own scope, whatever scope the process has chosen. Service values
// are therefore unreadable here.
SecretRead ReadUserScopeSecret(const QString& stored) { return OpenIn(stored, platform::SecretKeeping{}); }

// Gives an empty string on failure; callers that must tell this from an empty secret need
// ReadSecretText.
QString UnprotectSecret(const QString& stored, const LogWriter* log, const QString& what) {
    return ReadSecretText(stored, log, what).value;
}
