// What a drive letter stands for: nothing for a disk of the machine; the folder a SUBST drive
// names (made here with DefineDosDevice, removed again).
#include <windows.h>

#include "Check.h"
#include "platform/drive_connection.h"

void CheckDriveConnection() {
    check::Expect(platform::DriveConnection("C:").empty(), "a disk of the machine stands for nothing else");
    if (!::DefineDosDeviceW(0, L"Q:", L"C:\\windows")) {
        check::Skip("a SUBST drive", "DefineDosDevice refused here");
        return;
    }
    const std::string target = platform::DriveConnection("Q:");
    check::Expect(target == "C:\\windows", "a SUBST drive stands for its folder, not \"" + target + "\"");
    ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, L"Q:", nullptr);
}
