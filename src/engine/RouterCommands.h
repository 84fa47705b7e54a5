#pragma once
// The commands that make the router act: connect, disconnect, sign off and the three
// user-defined actions. Each runs one request (after the model's form login) on a
// client and cookie store of its own, and blocks its caller until it is done.
#include <chrono>
#include <functional>

#include "engine/TRequestContext.h"
#include "platform/HttpClient.h"

namespace lk {

enum class TRouterCommand {
  GoOnline,
  GoOffline,
  SignOff,
  UserDef1,
  UserDef2,
  UserDef3,
};

struct TCommandOptions {
  // Time limits of the command's client (tests shorten them).
  std::chrono::milliseconds ConnectTimeout = HttpClient::kDefaultConnectTimeout;
  std::chrono::seconds StallLimit = HttpClient::kDefaultStallLimit;
  // Told the command's client once it exists and null before it goes, so an owner on
  // another thread can cut its request short (the polling worker's sign-off).
  std::function<void(HttpClient*)> OnClient;
};

// True when the final response code is 200 (SignOff also when there is nothing to send).
bool RunRouterCommand(TRouterCommand command, const TRequestContext& ctx,
                      const TCommandOptions& options = {});

}  // namespace lk
