#include "config/SettingsFile.h"

#include <QList>

#include "base/AppError.h"
#include "config/FolderPath.h"
#include "config/IniFile.h"
#include "config/SecretText.h"
#include "config/SettingsKeys.h"

namespace {

IniFile ConfigFile(const QString& programFolder) { return IniFile(ConfigFilePath(programFolder)); }

// False for a secret that does not open.
bool ReadEntry(const IniFile& ini, const SettingKey& entry, ServiceSettings& settings, const LogWriter& log) {
    const SettingName name{entry.section.toString(), entry.key.toString()};
    if (entry.type == SettingType::Integer) {
        entry.Integer(settings) = ini.ReadInteger(name.section, name.key, entry.integerDefault);
        return true;
    }
    const QString text = ini.ReadString(name.section, name.key, entry.textDefault.toString());
    if (!entry.secret) {
        entry.Text(settings) = text;
        return true;
    }
    const SecretRead read = ReadSecretText(text, &log, name.Label());
    entry.Text(settings) = read.value;
    return !read.unreadable;
}

// An empty secret is not written over a stored value this process cannot open: that value
// may still be moved or opened where it was protected.
bool KeepsUnreadableValue(const IniFile& ini, const IniWrite& write) {
    return write.value.isEmpty() && IsUnreadableSecret(ini.ReadString(write.section, write.key, QString()));
}

// The key as it is stored; a secret is protected here, so a protection that fails stops a
// save before anything is written.
IniWrite StoredEntry(const SettingKey& entry, const ServiceSettings& settings) {
    IniWrite write{entry.section.toString(), entry.key.toString(), {}};
    if (entry.type == SettingType::Integer) {
        write.value = QString::number(entry.Integer(settings));
    } else {
        const QString& text = entry.Text(settings);
        write.value = entry.secret ? ProtectSecret(text) : text;
    }
    return write;
}

// Refuses unknown names and keys that have no field in ServiceSettings, because StoredEntry would
// ask such an entry for its field.
const SettingKey& ServiceKey(QStringView name) {
    const SettingKey* entry = FindSettingKey(name);
    if (!entry || !entry->InServiceSettings()) {
        throw AppError(QStringLiteral("Not a key of the service settings: ") + name.toString());
    }
    return *entry;
}

// The name must be in the table, since the result of FindSettingKey is used without a null test.
// The callers here pass fixed names.
const SettingKey& OtherKey(QStringView name) { return *FindSettingKey(name); }

}  // namespace

// The folder comes without a last separator. "C:\App" gives "C:\App/config.ini", which Qt opens on
// Windows, and IniFile turns the separators to the native kind for its error texts.
QString ConfigFilePath(const QString& programFolder) { return programFolder + QStringLiteral("/config.ini"); }

SettingNames LoadServiceSettings(const QString& programFolder, ServiceSettings& settings, const LogWriter& log) {
    const IniFile ini = ConfigFile(programFolder);
    SettingNames unreadable;
    for (const SettingKey& entry : AllSettingKeys()) {
        if (entry.InServiceSettings() && !ReadEntry(ini, entry, settings, log))
            unreadable.append({entry.section.toString(), entry.key.toString()});
    }
    settings.Bak_path = FolderPath::WithSeparator(settings.Bak_path);
    settings.Restore_path = FolderPath::WithSeparator(settings.Restore_path);
    return unreadable;
}

SettingNames TypedSettings(const SettingNames& settings) {
    SettingNames typed;
    for (const SettingName& name : settings) {
        const SettingKey* entry = FindSettingKey(name.key);
        if (entry && entry->savedByDialog && entry->section == name.section) typed.append(name);
    }
    return typed;
}

QString ReadSettingText(const QString& programFolder, QStringView section, QStringView key,
                        const QString& defaultValue) {
    return ConfigFile(programFolder).ReadString(section.toString(), key.toString(), defaultValue);
}

int ReadSettingInteger(const QString& programFolder, QStringView section, QStringView key, int defaultValue) {
    return ConfigFile(programFolder).ReadInteger(section.toString(), key.toString(), defaultValue);
}

SecretRead ReadSecret(const QString& programFolder, QStringView section, QStringView key, const LogWriter& log) {
    const SettingName name{section.toString(), key.toString()};
    return ReadSecretText(ReadSettingText(programFolder, section, key), &log, name.Label());
}

void WriteSettingText(const QString& programFolder, QStringView section, QStringView key, const QString& value) {
    ConfigFile(programFolder).WriteString(section.toString(), key.toString(), value);
}

void WriteSettingInteger(const QString& programFolder, QStringView section, QStringView key, int value) {
    ConfigFile(programFolder).WriteInteger(section.toString(), key.toString(), value);
}

void WriteSecret(const QString& programFolder, QStringView section, QStringView key, const QString& plain) {
    // ProtectSecret runs before the file is touched, so a failure leaves the old value in place.
    WriteSettingText(programFolder, section, key, ProtectSecret(plain));
}

void WriteServiceKeys(const QString& programFolder, const ServiceSettings& settings,
                      std::initializer_list<QStringView> keys) {
    QList<const SettingKey*> entries;
    // All names are resolved before any value is converted, so a wrong name throws before a secret
    // is protected or the file is written.
    for (QStringView name : keys) entries.append(&ServiceKey(name));
    QList<IniWrite> writes;
    for (const SettingKey* entry : entries) writes.append(StoredEntry(*entry, settings));
    ConfigFile(programFolder).WriteStrings(writes);
}

void SaveDialogSettings(const QString& programFolder, const ServiceSettings& settings) {
    const IniFile ini = ConfigFile(programFolder);
    QList<IniWrite> writes;
    for (const SettingKey& entry : AllSettingKeys()) {
        if (!entry.savedByDialog) continue;
        IniWrite write = StoredEntry(entry, settings);
        if (!entry.secret || !KeepsUnreadableValue(ini, write)) writes.append(std::move(write));
    }
    ini.WriteStrings(writes);
}

int ReadMoreSoft(const QString& programFolder) {
    const SettingKey& entry = OtherKey(u"MoreSoft");
    // Section and default come from the table entry, so no loaded ServiceSettings is needed for
    // this read.
    return ReadSettingInteger(programFolder, entry.section, entry.key, entry.integerDefault);
}

int ReadSoftId(const QString& programFolder) {
    const SettingKey& entry = OtherKey(u"Soft_ID");
    return ReadSettingInteger(programFolder, entry.section, entry.key, entry.integerDefault);
}

void WriteSoftId(const QString& programFolder, int softId) {
    const SettingKey& entry = OtherKey(u"Soft_ID");
    // Replaces this one key through the same locked rewrite as the other writes, and throws
    // AppError if that fails.
    WriteSettingInteger(programFolder, entry.section, entry.key, softId);
}
