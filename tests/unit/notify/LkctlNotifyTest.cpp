// lkctl dyndns update and sms send, run as the built program against local fakes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fakes/FakeService.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using test::FakeService;

using test::RunResult;

class LkctlNotify : public testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("LK_BIN_DIR");
    if (!bin) GTEST_SKIP() << "LK_BIN_DIR is not set (run through ctest)";
    lkctl_ = fs::path(bin) / "lkctl";
    ASSERT_TRUE(fs::exists(lkctl_)) << lkctl_ << " is missing; build the lkctl target";
  }

  RunResult Lkctl(const std::vector<std::string>& args) {
    return test::RunProgram(lkctl_, args, "", scratch_);
  }

  void Set(const std::string& section, const std::string& name, const std::string& value) {
    const RunResult run = Lkctl({"config", "set", section, name, value});
    ASSERT_EQ(run.exit_code, 0) << run.err;
  }

  test::ScopedXdgHome home_;
  test::TempDir scratch_;
  fs::path lkctl_;
  FakeService service_;
};

TEST_F(LkctlNotify, DynDnsUpdateReachesTheConfiguredEndpoint) {
  service_.SetStanding({200, "good 203.0.113.9"});
  Set("DynDNS.org", "UpdateURL", service_.BaseUrl() + "/nic/update");
  Set("DynDNS.org", "Username", "me");
  Set("DynDNS.org", "Password", "s3cret");
  Set("Hostnames", "0", "home.example.org");
  const RunResult run = Lkctl({"dyndns", "update", "203.0.113.9", "--verbose"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "good 203.0.113.9\n");
  ASSERT_EQ(service_.Hits().size(), 1u);
  EXPECT_EQ(service_.Hits()[0].Target,
            "/nic/update?system=dyndns&hostname=home.example.org&myip=203.0.113.9"
            "&wildcard=OFF&mx=&backmx=NO&offline=NO");
  EXPECT_EQ(service_.Hits()[0].Header("Authorization"), "Basic bWU6czNjcmV0");  // me:s3cret
  EXPECT_EQ(run.err.find("s3cret"), std::string::npos) << run.err;
}

TEST_F(LkctlNotify, DynDnsFailurePrintsTheErrorAndFails) {
  service_.SetStanding({200, "badauth"});
  Set("DynDNS.org", "UpdateURL", service_.BaseUrl() + "/nic/update");
  const RunResult run = Lkctl({"dyndns", "update", "203.0.113.9"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out.rfind("DynDNS.org Update: badauth (return codes on ", 0), 0u) << run.out;
}

TEST_F(LkctlNotify, SmsSendPrintsTheAnswerAndMasksThePassword) {
  service_.SetStanding({200, "OK 1"});
  Set("Textflare", "GatewayURL", service_.BaseUrl());
  Set("Textflare", "Username", "smsuser");
  Set("Textflare", "Password", "p&ss");
  const RunResult run = Lkctl({"sms", "send", "Hallo Welt", "--to", "00491711234567", "-v"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "OK 1\r\n");
  ASSERT_EQ(service_.Hits().size(), 1u);
  EXPECT_EQ(service_.Hits()[0].Target,
            "/client/sendsms.php?Username=smsuser&Password=p%26ss&SMSTo=00491711234567"
            "&SMSType=V1&SMSText=Hallo+Welt");
  EXPECT_NE(run.err.find("Password=***&"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("p%26ss"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace lk
