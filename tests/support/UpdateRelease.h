#pragma once

#include <QByteArray>
#include <QString>

#include "support/HttpsFakeFixture.h"

// An Ed25519 key pair made for one test, standing in for the maker's release key.
struct ReleaseSigningKey {
    ReleaseSigningKey();
    QByteArray Sign(const QByteArray& bytes) const;  // the 64-byte detached signature
    // The upgrader's signature file: the signature of "KivUpgrader release <n>\n" and the
    // program, followed by n in decimal.
    QByteArray SignatureFile(const QByteArray& program, int release) const;
    QString PublicKeyBase64() const;  // what setup.ini's [Update] PublicKey holds

    QByteArray publicKey;
    QByteArray secretKey;
};

// What the fake's update server hands out (tests/peers/https_fake/routes_update.py); a null
// value keeps what it had.
struct UpdateReleaseFiles {
    QString info;
    QByteArray program;
    QByteArray signature;
    bool hasInfo = false, hasProgram = false, hasSignature = false;

    UpdateReleaseFiles& Info(QString text) { return info = std::move(text), hasInfo = true, *this; }
    UpdateReleaseFiles& Program(QByteArray bytes) { return program = std::move(bytes), hasProgram = true, *this; }
    UpdateReleaseFiles& Signature(QByteArray bytes) { return signature = std::move(bytes), hasSignature = true, *this; }
};
void SetUpdateRelease(const HttpsFakeFixture& fake, const UpdateReleaseFiles& files);

// The update addresses of a program whose web address is the fake.
QString UpdateInfoAddress(const HttpsFakeFixture& fake);
QString UpgraderAddress(const HttpsFakeFixture& fake);
