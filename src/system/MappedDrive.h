#pragma once

#include <QString>
#include <functional>
#include <optional>

// A folder on a drive letter that stands for a network share or another folder (a mapped or
// SUBST drive) is seen only in the logon session that made the drive; the service has no such
// drive. The same folder through the share's own path is seen by the service.
namespace MappedDrive {

struct Proposal {
    QString drive;   // "Z:"
    QString folder;  // the same folder through what the drive stands for: "\\server\share\pictures\"
};

// connectionOf("Z:") answers what the drive stands for, empty for a disk of the machine
// (platform/drive_connection.h). Nothing for a folder that is not on a drive letter (a UNC
// path, a Linux path) or on a disk of the machine.
std::optional<Proposal> ProposalFor(const QString& folder, const std::function<QString(const QString&)>& connectionOf);

// The question the storage dialog asks before it saves such a folder.
QString Question(const QString& folder, const Proposal& proposal);

// The machine's own answer for a drive.
QString ConnectionOf(const QString& drive);

}  // namespace MappedDrive
