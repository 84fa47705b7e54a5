#pragma once
// An engine polling a FakeRouter, with every report and trace line recorded in the
// order the UI thread saw them. The test thread is the UI thread: it pumps the
// dispatcher while it waits.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/RoutersDatWriter.h"
#include "engine/TLinkKeeper.h"
#include "engine/TRequestThread.h"
#include "fakes/FakeRouter.h"
#include "platform/LoopDispatcher.h"
#include "support/RecordingPresenter.h"
#include "support/TempDir.h"

namespace lk::test {

inline constexpr std::chrono::seconds kGenerous{20};
inline constexpr const char* kAgent = "Mozilla/3.0 (compatible; LinkKeeper 2.00)";

using Keys = std::vector<std::pair<std::string, std::string>>;

inline TKeyList KeyList(const Keys& keys) {
  TKeyList list;
  for (const auto& [name, marker] : keys) list.SetValue(name, marker);
  return list;
}

// A model polled with basic authentication; pages and keys filled in by the tests.
inline TRouterEntry BasicModel(int port) {
  TRouterEntry e;
  e.Name = "Basic Router";
  e.BasicAuth = 1;
  e.Port = port;
  e.Status1Page = "status1.htm";
  e.OfflineMarker = "Offline";
  e.IPStartMarker = "WAN-IP:";
  e.IPEndMarker = "<";
  return e;
}

// "PORT" in expected texts stands for the fake's port.
inline std::string WithPort(std::string text, int port) {
  for (size_t at = text.find("PORT"); at != std::string::npos; at = text.find("PORT", at)) {
    text.replace(at, 4, std::to_string(port));
  }
  return text;
}

class PollHarness : public ::testing::Test {
 protected:
  // Writes Routers.dat with the models and makes the engine: trace on, the router at
  // 127.0.0.1 (the models carry the fake's port), short time limits, callbacks that
  // record into log_.
  void Start(const std::vector<TRouterEntry>& models, const std::string& user = "admin",
             const std::string& password = "s3cret") {
    std::string bytes;
    std::string error;
    ASSERT_TRUE(WriteRoutersDat(models, 259, bytes, error)) << error;
    dir_.write("Routers.dat", bytes);
    engine_ = std::make_unique<TLinkKeeper>(dir_.path(), &ui_);
    ASSERT_EQ(engine_->Routers().Count(), static_cast<int>(models.size()));
    engine_->SetRouterIP("127.0.0.1");
    engine_->SetUserName(user);
    engine_->SetPassword(password);
    engine_->SetInterval(0);
    engine_->SetRequestTimeouts(std::chrono::milliseconds(2000), std::chrono::seconds(3));
    engine_->TraceEnabled = true;
    Record();
  }

  void Record() {
    TLinkKeeper& e = *engine_;
    e.OnTrace = [this](void* sender, const std::string& text) {
      EXPECT_EQ(sender, engine_.get());
      log_.push_back("T " + text);
    };
    e.OnStatus1 = [this](void* sender, bool online, const std::string& ip, bool flag) {
      EXPECT_EQ(sender, static_cast<void*>(engine_->Thread()));
      EXPECT_FALSE(flag);
      log_.push_back(std::string("S1 ") + (online ? "online " : "offline ") + ip);
    };
    auto list = [this](const char* name) {
      return [this, name](void* sender, const TKeyList& values) {
        EXPECT_EQ(sender, engine_.get());
        std::string text = std::string(name);
        for (const auto& [key, value] : values.Pairs()) text += " " + key + "=" + value;
        log_.push_back(text);
      };
    };
    e.OnStatus2 = list("S2");
    e.OnStatus3 = list("S3");
    e.OnStatus4 = list("S4");
    e.OnError = [this](void* sender, int32_t a, int32_t b) {
      EXPECT_EQ(sender, static_cast<void*>(engine_->Thread()));
      EXPECT_EQ(a, 0);
      EXPECT_EQ(b, 0);
      log_.push_back("E");
    };
    e.OnCycleDone = [this](void* sender) {
      EXPECT_EQ(sender, static_cast<void*>(engine_->Thread()));
      log_.push_back("C");
      ++notices_;
      // Pausing inside the notice: the worker ends its cycle and stops at the top of
      // its loop, so no further request goes out.
      if (notices_ == pause_at_) engine_->SetActive(false);
    };
  }

  // Polls until `notices` more end-of-cycle notices arrived (a failed Status2..4 page
  // raises one of its own before the cycle's), then pauses the worker.
  bool PollNotices(int notices) {
    pause_at_ = notices_ + notices;
    engine_->SetActive(true);
    return ui_.runUntil([&] { return notices_ >= pause_at_; }, kGenerous);
  }
  bool PollCycles(int cycles) { return PollNotices(cycles); }

  bool PumpUntil(const std::function<bool()>& done) { return ui_.runUntil(done, kGenerous); }

  // The recorded lines that start with prefix, in order.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& line : log_) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }
  // Reports only (no traces).
  std::vector<std::string> Reports() const {
    std::vector<std::string> out;
    for (const auto& line : log_) {
      if (line.rfind("T ", 0) != 0) out.push_back(line);
    }
    return out;
  }
  bool Logged(const std::string& line) const {
    return std::find(log_.begin(), log_.end(), line) != log_.end();
  }
  std::string P(const std::string& text) const { return WithPort(text, router_.Port()); }
  std::string Paths() const {
    std::string out;
    for (const auto& r : router_.Requests()) out += r.Method + " " + r.Target + "\n";
    return out;
  }

  RecordingPresenter boxes_;
  TempDir dir_;
  FakeRouter router_;
  LoopDispatcher ui_;
  std::vector<std::string> log_;
  int notices_ = 0;
  int pause_at_ = -1;
  // Last: stopped and joined before the dispatcher and the fake go.
  std::unique_ptr<TLinkKeeper> engine_;
};

}  // namespace lk::test
