#pragma once

#include <string>

namespace platform {

// What a drive letter of this logon session stands for, where it is not a disk of the machine:
// the network share a mapped drive is connected to ("\\server\share"), or the folder a SUBST
// drive names ("C:\pictures"). drive is "Z:" (UTF-8); empty for a drive of the machine, an
// unknown one, and on systems without drive letters. Such drives exist only in the session
// that made them: a service does not see them.
std::string DriveConnection(const std::string& drive);

}  // namespace platform
