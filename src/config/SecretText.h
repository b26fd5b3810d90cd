#pragma once

#include <QString>
#include <QStringView>

class LogWriter;

// Secrets at rest as text: a marker followed by base64 of the protected bytes (see
// platform/secret_protection.h). The marker names the scope the value was protected in, so a
// value is only ever opened in its own scope. Used for the secret keys of config.ini and the
// password of the local profile database.
inline constexpr QStringView kSecretMarker = u"enc:v1:";           // the user's own scope
inline constexpr QStringView kServiceSecretMarker = u"enc:svc1:";  // the service's scope

// Either marker.
bool IsProtectedSecret(const QString& stored);

// An empty text stays empty. Protects in this process's scope (config/SecretScope.h). Throws
// AppError when the text cannot be protected: a secret is never stored in the clear instead.
QString ProtectSecret(const QString& plain);

// A stored secret as read: a text without a marker is a plain value and comes back as it is.
// A protected value this process cannot open (another scope, another user's key, a lost key,
// damaged bytes) is unreadable: its value is empty and must be typed again.
struct SecretRead {
    QString value;
    bool unreadable = false;
    QString reason;  // why it did not open; never the value
};

// Opens in this process's scope. An unreadable value leaves an error record naming what (the
// setting, e.g. SettingName::Label) when a log is given.
SecretRead ReadSecretText(const QString& stored, const LogWriter* log, const QString& what);

// Opens a value of the user's own scope, whatever this process's scope: the logged-on user's
// side of moving the user's secrets into the service's scope. Leaves no record.
SecretRead ReadUserScopeSecret(const QString& stored);

// A protected value this process cannot open. A save leaves such a value as it is while the
// user typed nothing new in its place.
bool IsUnreadableSecret(const QString& stored);

// ReadSecretText's value alone.
QString UnprotectSecret(const QString& stored, const LogWriter* log, const QString& what = {});

// The request to type an unreadable setting again, as the dialogs and the logs show it.
inline const QString kRetypeSecretText = QStringLiteral("请重新输入");
// A set secret that is not shown: a field left empty keeps it.
inline const QString kKeptSecretText = QStringLiteral("已设置（留空则保持不变）");
