#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "config/SetupSettings.h"
#include "support/HttpsFakeFixture.h"

// The DingTalk side of the HTTPS fake (tests/peers/https_fake/routes_dingtalk*.py): its
// app, staff member and control calls. A failed control call is a test failure.
class DingtalkFake {
public:
    explicit DingtalkFake(const HttpsFakeFixture& fake) : fake_(fake) {}

    static QString AppKey() { return QStringLiteral("dingfakeappkey0001"); }
    static QString AppSecret() { return QStringLiteral("FakeDingtalkSecret-0123456789abcdefABCDEF"); }
    static QString UserId() { return QStringLiteral("manager4220"); }
    static QString UnionId() { return QStringLiteral("z21HjQliSzpw0YWCNxmii6u2Os62cZ62iSZ"); }

    // Points the CA bundle and both DingTalk hosts of the settings at the fake.
    void ApplyTo(SetupSettings& setup) const;
    // Writes the same into folder/setup.ini.
    void WriteSetupIni(const QString& folder) const;

    QString IssueToken() const;
    void ExpireTokens() const;
    QString AddSpace(const QString& name) const;
    // A folder at the root of the space: its id and uuid.
    std::pair<QString, QString> AddFolder(const QString& spaceId, const QString& name) const;
    // A file in the folder; returns its id.
    QString Seed(const QString& spaceId, const QString& parentId, const QString& name, const QByteArray& data) const;
    // count files prefix0 .. prefix<count-1> of size bytes each, in one call.
    void SeedMany(const QString& spaceId, const QString& parentId, const QString& prefix, int count,
                  int size = 1) const;
    // Many files in the folder in one call (name -> bytes); returns their ids in that order.
    QStringList SeedFiles(const QString& spaceId, const QString& parentId,
                          const QList<std::pair<QString, QByteArray>>& files) const;
    // New bytes in the same dentry: a copy damaged on the drive.
    void Alter(const QString& id, const QByteArray& data) const;
    void Delete(const QString& id) const;
    void SetSignatureSeconds(int seconds) const;

    QJsonArray Spaces() const;
    // Every file: id, space_id, parent_id, name, size, md5, version.
    QJsonArray Files() const;
    // The bytes of the file of that name in the folder, when there is one.
    std::optional<QByteArray> FileIn(const QString& parentId, const QString& name) const;

private:
    QJsonObject Call(const QByteArray& method, const QString& path, const QJsonObject& body = {}) const;

    const HttpsFakeFixture& fake_;
};
