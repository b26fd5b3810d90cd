#include "platform/console_output.h"

namespace platform {

void UseParentConsole() {}

}  // namespace platform
