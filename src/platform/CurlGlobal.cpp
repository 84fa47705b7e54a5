#include "platform/CurlGlobal.h"

#include <curl/curl.h>

#include <mutex>

namespace lk {

bool CurlGlobalInit() {
  static std::once_flag once;
  static bool ok = false;
  // No curl_global_cleanup: handles may still be alive in static objects at exit, and
  // the process is ending anyway.
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ok;
}

}  // namespace lk
