/*
 * Makes signed upgrader releases and publishes them through the fake's control route. A test
 * creates a key pair, signs its program bytes with it, and sends the pieces it wants replaced; the
 * address helpers name where a client finds them.
 */
#include "support/UpdateRelease.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "platform/program_start.h"

ReleaseSigningKey::ReleaseSigningKey() {
    if (sodium_init() < 0) ADD_FAILURE() << "libsodium did not start";
    publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secretKey.data()));
}

QByteArray ReleaseSigningKey::Sign(const QByteArray& bytes) const {
    QByteArray signature(crypto_sign_BYTES, '\0');
    // The length pointer may be null because a detached Ed25519 signature always fills
    // crypto_sign_BYTES.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

// The number is both signed and appended. For release 12 the signed text begins "KivUpgrader
// release 12\n", and the result is 64 signature bytes followed by "12", 66 bytes in all.
QByteArray ReleaseSigningKey::SignatureFile(const QByteArray& program, int release) const {
    const QByteArray number = QByteArray::number(release);
    return Sign(QByteArray("KivUpgrader release ") + number + '\n' + program) + number;
}

QString ReleaseSigningKey::PublicKeyBase64() const { return QString::fromLatin1(publicKey.toBase64()); }

// The flags, not the contents, decide what is sent: an empty program with its flag set goes out as
// an empty string, while an unset flag leaves the key out.
void SetUpdateRelease(const HttpsFakeFixture& fake, const UpdateReleaseFiles& files) {
    QJsonObject body;
    if (files.hasInfo) body.insert(QStringLiteral("info"), files.info);
    if (files.hasProgram) body.insert(QStringLiteral("program_b64"), QString::fromLatin1(files.program.toBase64()));
    if (files.hasSignature)
        body.insert(QStringLiteral("signature_b64"), QString::fromLatin1(files.signature.toBase64()));
    fake.Control("POST", QStringLiteral("/__control/update"), body);
}

QString UpdateInfoAddress(const HttpsFakeFixture& fake) {
    return fake.BaseUrl() + QStringLiteral("/down/upload/soft/x64/1.5/c/clt.ini");
}

QString UpgraderAddress(const HttpsFakeFixture& fake) {
    return fake.BaseUrl() + QStringLiteral("/down/upload/soft/x64/1.5/c/cltupdate") +
           QString::fromLatin1(platform::ExecutableSuffix());
}
