#pragma once
// Cookies that outlive the HTTP client using them. The owner decides the lifetime: the
// polling thread keeps one store for its whole life (and hands it to the client that
// replaces a broken one), each router command makes its own. Clients attach to a store
// by holding a shared_ptr to it; the cookies live in memory only.
#include <memory>
#include <mutex>

namespace lk {

class CookieStore {
 public:
  CookieStore();
  ~CookieStore();
  CookieStore(const CookieStore&) = delete;
  CookieStore& operator=(const CookieStore&) = delete;

  static std::shared_ptr<CookieStore> Create() { return std::make_shared<CookieStore>(); }

 private:
  friend class HttpClient;

  struct Callbacks;  // libcurl's lock functions

  // A libcurl share handle holding the cookie jar; null when libcurl could not make
  // one (clients then keep cookies per handle only).
  void* share_ = nullptr;
  // libcurl locks the jar and the share itself separately; a client on another thread
  // may use the same store.
  std::mutex cookie_mutex_;
  std::mutex share_mutex_;
};

}  // namespace lk
