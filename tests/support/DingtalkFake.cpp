#include "support/DingtalkFake.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "config/IniFile.h"
#include "support/FakeControlCall.h"
#include "support/TestSetup.h"

// Both hosts get the same address, as one fake serves the two APIs. The CA file goes with them
// because the fake's certificate has to verify against it.
void DingtalkFake::ApplyTo(SetupSettings& setup) const {
    setup.caBundle = fake_.CaFile();
    setup.dingtalkApiHost = fake_.Host();
    setup.dingtalkLegacyApiHost = fake_.Host();
}

void DingtalkFake::WriteSetupIni(const QString& folder) const {
    const IniFile ini(folder + QStringLiteral("/setup.ini"));
    ini.WriteString(QStringLiteral("Http"), QStringLiteral("CaBundle"), fake_.CaFile());
    ini.WriteString(QStringLiteral("Dingtalk"), QStringLiteral("ApiHost"), fake_.Host());
    ini.WriteString(QStringLiteral("Dingtalk"), QStringLiteral("LegacyApiHost"), fake_.Host());
    AddTestTransferKeys(ini);
}

QJsonObject DingtalkFake::Call(const QByteArray& method, const QString& path, const QJsonObject& body) const {
    return QJsonDocument::fromJson(fake_.Control(method, QStringLiteral("/__control/dingtalk/") + path, body)).object();
}

QString DingtalkFake::IssueToken() const {
    return Call("POST", QStringLiteral("token")).value(u"accessToken").toString();
}

void DingtalkFake::ExpireTokens() const { Call("POST", QStringLiteral("expire")); }

QString DingtalkFake::AddSpace(const QString& name) const {
    return Call("POST", QStringLiteral("space"), {{QStringLiteral("name"), name}}).value(u"spaceId").toString();
}

std::pair<QString, QString> DingtalkFake::AddFolder(const QString& spaceId, const QString& name) const {
    const QJsonObject answer =
        Call("POST", QStringLiteral("folder"), {{QStringLiteral("space_id"), spaceId}, {QStringLiteral("name"), name}});
    // The order matters: UsePrepared in the store fixture ties the first value to the folder id
    // and the second to the folder uid.
    return {answer.value(u"id").toString(), answer.value(u"uuid").toString()};
}

QString DingtalkFake::Seed(const QString& spaceId, const QString& parentId, const QString& name,
                           const QByteArray& data) const {
    // Base64 lets arbitrary bytes, including zeros and invalid UTF-8, pass through a JSON string
    // unchanged.
    const QJsonObject body{{QStringLiteral("space_id"), spaceId},
                           {QStringLiteral("parent_id"), parentId},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("content_b64"), QString::fromLatin1(data.toBase64())}};
    return Call("POST", QStringLiteral("seed"), body).value(u"id").toString();
}

// Only the prefix, count and size are sent, so the request stays small however many files are
// wanted. No ids come back; use Files() to find them.
void DingtalkFake::SeedMany(const QString& spaceId, const QString& parentId, const QString& prefix, int count,
                            int size) const {
    Call("POST", QStringLiteral("seed_many"),
         {{QStringLiteral("space_id"), spaceId},
          {QStringLiteral("parent_id"), parentId},
          {QStringLiteral("prefix"), prefix},
          {QStringLiteral("count"), count},
          {QStringLiteral("size"), size}});
}

QStringList DingtalkFake::SeedFiles(const QString& spaceId, const QString& parentId,
                                    const QList<std::pair<QString, QByteArray>>& files) const {
    QJsonArray list;
    for (const auto& [name, data] : files)
        list.append(QJsonObject{{QStringLiteral("name"), name},
                                {QStringLiteral("content_b64"), QString::fromLatin1(data.toBase64())}});
    const QJsonObject body{{QStringLiteral("space_id"), spaceId},
                           {QStringLiteral("parent_id"), parentId},
                           {QStringLiteral("files"), list}};
    QStringList ids;
    for (const QJsonValue& id : Call("POST", QStringLiteral("seed_files"), body).value(u"ids").toArray())
        ids.append(id.toString());
    return ids;
}

void DingtalkFake::Alter(const QString& id, const QByteArray& data) const {
    Call("POST", QStringLiteral("alter"),
         {{QStringLiteral("id"), id}, {QStringLiteral("content_b64"), QString::fromLatin1(data.toBase64())}});
}

void DingtalkFake::Delete(const QString& id) const {
    Call("POST", QStringLiteral("delete"), {{QStringLiteral("id"), id}});
}

void DingtalkFake::SetSignatureSeconds(int seconds) const {
    Call("POST", QStringLiteral("signing"), {{QStringLiteral("seconds"), seconds}});
}

QJsonArray DingtalkFake::Spaces() const { return Call("GET", QStringLiteral("spaces")).value(u"spaces").toArray(); }

QJsonArray DingtalkFake::Files() const { return Call("GET", QStringLiteral("files")).value(u"files").toArray(); }

// Lists all files, then fetches the content of the match in a second call. Parent and name are
// compared together because the same name may exist in several folders.
std::optional<QByteArray> DingtalkFake::FileIn(const QString& parentId, const QString& name) const {
    for (const QJsonValue& file : Files()) {
        const QJsonObject f = file.toObject();
        if (f.value(u"parent_id").toString() != parentId || f.value(u"name").toString() != name) continue;
        const FakeControlAnswer answer = FakeControlCall(
            fake_.BaseUrl() + QStringLiteral("/__control/dingtalk/file?id=") + f.value(u"id").toString(),
            fake_.CaFile(), "GET");
        if (answer.status == 200) return answer.body;
        // After this failure the loop goes on and normally ends in nullopt, so an empty result
        // means "no such file" only if no failure was recorded.
        ADD_FAILURE() << "control call for file " << name.toStdString() << " failed";
    }
    return std::nullopt;
}
