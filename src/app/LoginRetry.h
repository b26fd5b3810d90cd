#pragma once

// How long the service waits after a failed database login before it tries the saved login
// again.
inline constexpr int kLoginRetrySeconds = 60;
