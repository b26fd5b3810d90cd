#pragma once

#include <QString>
#include <QStringView>

class LogWriter;

// Secrets at rest as text: a marker followed by base64 of the bytes protected for the current
// user (see platform/secret_protection.h). Used for the secret keys of config.ini and the
// password of the local profile database.
inline constexpr QStringView kSecretMarker = u"enc:v1:";

bool IsProtectedSecret(const QString& stored);

// An empty text stays empty. Throws AppError when the text cannot be protected: a secret is
// never stored in the clear instead.
QString ProtectSecret(const QString& plain);

// A text without the marker is a plain value and comes back as it is. A protected value that
// does not open (another user's, damaged) reads as empty and leaves an error record naming
// what (for example the key) when a log is given.
QString UnprotectSecret(const QString& stored, const LogWriter* log, const QString& what = {});
