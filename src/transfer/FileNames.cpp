#include "transfer/FileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace FileNames {

namespace {

bool IsControl(QChar ch) {
    return ch.unicode() < 0x20 || ch.unicode() == 0x7F || ch.category() == QChar::Other_Control;
}

bool HasDrive(const QString& name) { return name.size() >= 2 && name.at(1) == u':' && name.at(0).isLetter(); }

// Windows opens a device instead of a file for these names, with any extension ("nul.jpg")
// and with spaces before it ("CON .txt").
bool IsDeviceName(const QString& name) {
    static const QStringList devices{QStringLiteral("CON"),   QStringLiteral("PRN"),    QStringLiteral("AUX"),
                                     QStringLiteral("NUL"),   QStringLiteral("CONIN$"), QStringLiteral("CONOUT$"),
                                     QStringLiteral("CLOCK$")};
    const QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
    if (devices.contains(stem)) return true;
    if (stem.size() != 4 || !(stem.startsWith(QStringLiteral("COM")) || stem.startsWith(QStringLiteral("LPT"))))
        return false;
    const QChar digit = stem.at(3);
    // COM0 to COM9 and the superscript digits ¹ ² ³ that Windows also takes.
    return (digit >= u'0' && digit <= u'9') || digit == QChar(0xB9) || digit == QChar(0xB2) || digit == QChar(0xB3);
}

}  // namespace

QStringList Variants(const QString& fileName) {
    return {fileName, QStringLiteral("l_") + fileName, QStringLiteral("s_") + fileName,
            QStringLiteral("m_") + fileName};
}

QString UnsafeReason(const QString& fileName) {
    if (fileName.isEmpty()) return QStringLiteral("图文名称为空");
    for (const QChar ch : fileName) {
        if (IsControl(ch)) return QStringLiteral("图文名称含有控制字符");
    }
    if (QDir::isAbsolutePath(fileName) || fileName.contains(u'/') || fileName.contains(u'\\')) {
        return QStringLiteral("图文名称含有路径分隔符");
    }
    if (HasDrive(fileName)) return QStringLiteral("图文名称含有盘符");
    // The name is one component (separators are refused above): only "." and ".." name
    // another folder; two dots inside a name ("合同..jpg") are an ordinary file name.
    if (fileName == QStringLiteral(".") || fileName == QStringLiteral(".."))
        return QStringLiteral("图文名称是“.”或“..”");
    // Names Windows treats specially: a stream after ":", a trailing dot or space it drops,
    // a device.
    if (fileName.contains(u':')) return QStringLiteral("图文名称含有“:”");
    if (fileName.endsWith(u'.') || fileName.endsWith(u' ')) return QStringLiteral("图文名称以点或空格结尾");
    if (IsDeviceName(fileName)) return QStringLiteral("图文名称是Windows设备名");
    return {};
}

QString LocalPath(const QString& folder, const QString& fileName) { return folder + fileName; }

QString NamePart(const QString& path) { return QFileInfo(path).fileName(); }

}  // namespace FileNames
