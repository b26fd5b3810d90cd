#pragma once

#include <QByteArray>
#include <QString>

// The address as sent: UTF-8, with spaces, control characters, characters outside ASCII
// and the characters an address can never hold (" < > \ ^ ` { | }) percent-encoded byte
// by byte. An existing %XX escape is kept as it is; a '%' that starts none becomes %25.
QByteArray EncodeUrl(const QString& url);

// The address with the values of its credentials (access_token, refresh_token,
// client_secret, code) replaced by "***", for every text that may reach a log.
QString RedactedUrl(const QString& url);
