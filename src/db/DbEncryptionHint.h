#pragma once

#include <QString>

// What to set in setup.ini when a connection failed over its encryption, from the driver's
// message: a server certificate that no trusted authority signed (a self-signed one), or a
// server that declined to encrypt. Empty for any other failure.
QString DbEncryptionHint(const QString& failure);
