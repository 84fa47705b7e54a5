#pragma once
// What one router request needs from the engine: the selected model, the address and
// login, and the routes by which traces and the provider prompt reach the UI thread.
// The polling worker and the commands each build one for the thread they run on.
#include <functional>
#include <string>
#include <vector>

#include "types/TRouterEntry.h"

namespace lk {

struct TRequestContext {
  TRouterEntry Entry;  // a copy: the worker must not hold a reference across a cycle
  std::string RouterIP;
  std::string UserName;
  std::string Password;
  // Hands a trace line to the engine's Trace (on the UI thread).
  std::function<void(const std::string&)> Trace;
  // Fills the provider placeholders (on the UI thread; may prompt).
  std::function<std::string(const std::string&)> Provider;
  // Tells the engine about a digest a macro produced, so traces mask it.
  std::function<void(const std::string&)> RememberSecret;

  // Router credentials and MD5 macros filled in.
  std::string Cred(const std::string& text) const;
  std::string Prov(const std::string& text) const { return Provider ? Provider(text) : text; }
  void TraceLine(const std::string& text) const {
    if (Trace) Trace(text);
  }
  // "http://" + router address
  std::string Base() const { return "http://" + RouterIP; }
};

}  // namespace lk
