/*
 * Makes a libcurl share handle that holds one cookie jar for every easy handle attached to it,
 * using this store's mutexes as the share's locks. Any failed setup step leaves share_ null rather
 * than half-configured.
 */
#include "platform/CookieStore.h"

#include <curl/curl.h>

#include "platform/CurlGlobal.h"

namespace lk {

struct CookieStore::Callbacks {
  static std::mutex& MutexFor(curl_lock_data data, void* self) {
    auto* store = static_cast<CookieStore*>(self);
    // The cookie jar gets its own mutex; any other data libcurl locks goes through share_mutex_.
    return data == CURL_LOCK_DATA_COOKIE ? store->cookie_mutex_ : store->share_mutex_;
  }
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    MutexFor(data, self).lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* self) { MutexFor(data, self).unlock(); }
};

CookieStore::CookieStore() {
  CurlGlobalInit();
  CURLSH* share = curl_share_init();
  if (!share) return;
  // USERDATA is this, so the callbacks can find the mutexes. The store must therefore stay at its
  // address, which the deleted copying helps keep.
  if (curl_share_setopt(share, CURLSHOPT_USERDATA, this) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Callbacks::Lock) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Callbacks::Unlock) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK) {
    curl_share_cleanup(share);
    return;
  }
  share_ = share;
}

CookieStore::~CookieStore() {
  // Clients hold the store through a shared_ptr, so none is attached any more here.
  if (share_) curl_share_cleanup(static_cast<CURLSH*>(share_));
}

}  // namespace lk
