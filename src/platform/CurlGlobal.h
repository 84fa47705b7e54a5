#pragma once
// libcurl's process-wide set-up. curl_global_init is not safe to run while other threads
// use libcurl, so programs call CurlGlobalInit() at start, before any thread exists;
// every HttpClient calls it too, which makes forgetting it harmless in single-threaded
// code (tests, tools).

namespace lk {

// Runs curl_global_init once per process; later calls do nothing. Returns false when
// libcurl could not be initialised (every request will then fail).
bool CurlGlobalInit();

}  // namespace lk
