/*
 * Returns an empty string for every drive, as Linux has no drive letters.
 */
#include "platform/drive_connection.h"

namespace platform {

std::string DriveConnection(const std::string&) { return {}; }

}  // namespace platform
