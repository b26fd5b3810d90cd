/*
 * Judges config.ini as a whole, apart from any single key. The path comes from ConfigFilePath, the
 * bytes are decoded with DecodeIniBytes as in IniFile, and the lines are searched for one known
 * section header. The tests run from missing to unopenable to empty to unrecognized, and the first
 * that applies decides the text returned.
 */
#include "config/ConfigFileCheck.h"

#include <QFile>

#include "config/IniText.h"
#include "config/SettingsFile.h"
#include "config/SettingsKeys.h"

namespace {

bool IsSectionHeader(const QString& line, QStringView section) {
    const QString text = line.trimmed();
    // Text that passes both bracket tests has at least two characters, so the length given to
    // sliced is never negative.
    return text.startsWith(u'[') && text.endsWith(u']') &&
           text.sliced(1, text.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
}

bool HoldsAKnownSection(const IniDocument& doc) {
    // Other counts: the database dialog writes the product code there before any store is
    // set up, and such a file is a new installation, not a damaged one.
    static const QStringView kSections[] = {SettingsSection::kMode,     SettingsSection::kPath,
                                            SettingsSection::kBaidu,    SettingsSection::kFtp,
                                            SettingsSection::kDingtalk, SettingsSection::kOther};
    for (const IniLine& line : doc.lines)
        for (const QStringView section : kSections)
            if (IsSectionHeader(line.text, section)) return true;
    return false;
}

}  // namespace

QString ConfigFileProblem(const QString& programFolder) {
    QFile file(ConfigFilePath(programFolder));
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取图文配置文件config.ini：%1").arg(file.errorString());
    const QByteArray bytes = file.readAll();
    // Tested apart because DecodeIniBytes makes an empty document of no bytes, which would then be
    // reported as damaged.
    if (bytes.isEmpty()) return QStringLiteral("图文配置文件config.ini为空，请在图文配置中重新设置并保存！");
    if (!HoldsAKnownSection(DecodeIniBytes(bytes)))
        return QStringLiteral("图文配置文件config.ini已损坏或无法识别，请在图文配置中重新设置并保存！");
    return {};
}
