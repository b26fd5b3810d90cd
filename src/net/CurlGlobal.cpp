/*
 * Runs libcurl's global set-up once; callers arriving meanwhile wait for it to finish.
 */
#include "net/CurlGlobal.h"

#include <mutex>

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
