#pragma once

#include <QList>
#include <QString>

// A setting as the user and the error log know it: its section and key, never its value.
struct SettingName {
    QString section;
    QString key;

    // "[Ftp_Cfg] F_password"
    QString Label() const { return u'[' + section + QStringLiteral("] ") + key; }
    bool operator==(const SettingName&) const = default;
};

using SettingNames = QList<SettingName>;
