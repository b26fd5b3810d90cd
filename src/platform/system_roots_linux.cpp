/*
 * Always returns empty text, so a bundle gains nothing from this call.
 */
#include "platform/system_roots.h"

namespace platform {

std::string SystemRootCertificatesPem() { return {}; }

}  // namespace platform
