#include "system/MappedDrive.h"

#include "platform/drive_connection.h"

namespace MappedDrive {

std::optional<Proposal> ProposalFor(const QString& folder, const std::function<QString(const QString&)>& connectionOf) {
    const QString trimmed = folder.trimmed();
    if (trimmed.size() < 2 || !trimmed.at(0).isLetter() || trimmed.at(0).unicode() > 0x7F || trimmed.at(1) != u':')
        return std::nullopt;
    if (trimmed.size() > 2 && trimmed.at(2) != u'\\' && trimmed.at(2) != u'/') return std::nullopt;
    const QString drive = trimmed.left(2).toUpper();
    QString target = connectionOf(drive);
    if (target.isEmpty()) return std::nullopt;
    while (target.endsWith(u'\\') || target.endsWith(u'/')) target.chop(1);
    QString rest = trimmed.mid(2);
    rest.replace(u'/', u'\\');
    if (!rest.startsWith(u'\\')) rest.prepend(u'\\');
    return Proposal{drive, target + rest};
}

QString Question(const QString& folder, const Proposal& proposal) {
    return QStringLiteral(
               "%1 在驱动器 %2 上，它是当前登录用户映射的网络驱动器（或替代驱动器），服务看不到它。\n"
               "是否改用 %3 ？")
        .arg(folder, proposal.drive, proposal.folder);
}

QString ConnectionOf(const QString& drive) {
    return QString::fromStdString(platform::DriveConnection(drive.toStdString()));
}

}  // namespace MappedDrive
