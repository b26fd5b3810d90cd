#pragma once

#include <string>

namespace platform {

// The root certificates the system trusts, as PEM text, for when curl is handed a bundle of
// its own (Http/CaBundle): with Windows' TLS (Schannel) such a bundle replaces the system's
// roots instead of adding to them, so the Windows "ROOT" store goes into the bundle too.
// Empty on Linux, where curl's own bundle file holds the system's roots.
std::string SystemRootCertificatesPem();

}  // namespace platform
