// No trace line of polling or of a command shows the router password, the provider
// password or a digest a request macro made from them.
#include <gtest/gtest.h>

#include "PollHarness.h"

namespace lk::test {
namespace {

// The router password given to Start. ExpectNoSecretInTraces looks for it in every trace line, so
// it has to be text that no trace would hold for any other reason.
constexpr const char* kPassword = "s3cret";
constexpr const char* kProviderPassword = "pppoe-pw";
// MD5PasswordL writes the digest in lowercase, as here. The status1 page echoes it back in
// uppercase, so both spellings are on the list of strings that must not show.
constexpr const char* kDigestLower = "33e1b232a4e6fa0028a6670753749a17";  // MD5 of s3cret
constexpr const char* kDigestUpper = "33E1B232A4E6FA0028A6670753749A17";
constexpr const char* kUserDigest = "21232F297A57A5A743894A0E4A801FC3";  // MD5 of admin

class SecretMaskingTest : public PollHarness {
 protected:
  // Lines("T ") picks out the trace lines by their prefix. Every one of them is searched for each
  // of the five secrets, and the failing line is printed.
  void ExpectNoSecretInTraces() const {
    int traces = 0;
    for (const std::string& line : Lines("T ")) {
      ++traces;
      for (const char* secret :
           {kPassword, kProviderPassword, kDigestLower, kDigestUpper, kUserDigest}) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
      }
    }
    // This keeps the test from passing with nothing checked when no trace line was logged at all.
    EXPECT_GT(traces, 0);
  }
};

TEST_F(SecretMaskingTest, PollingTracesShowStarsWhereSecretsStand) {
  TRouterEntry e = BasicModel(router_.Port());
  e.BasicAuth = 0;
  e.LoginRequest = "<POST>/login.cgi?user=%USERNAME%&pw=%PASSWORD%";
  // MD5PasswordL and MD5PasswordU give lowercase and uppercase hex digests. The digest of the user
  // name counts as a secret here as well.
  e.Status1Page = "status1.htm?pw=MD5PasswordL(%PASSWORD%)&u=MD5PasswordU(%USERNAME%)";
  // %_USERNAME_% and %_PASSWORD_% take the provider's credentials. These are set on the engine
  // only after Start.
  e.Status2Page = "status2.htm?isp=%_USERNAME_%:%_PASSWORD_%";
  // The Echo key reads the text after "pw=" on the status2 page. The provider password therefore
  // comes back as a parsed value, and its trace line has to show stars.
  e.Status2Keys = KeyList({{"Echo", "pw="}});
  e.SignOffRequest = "logout.cgi?pw=%PASSWORD%";
  Start({e}, "admin", kPassword);
  engine_->ProviderUserName = "isp-user";
  engine_->ProviderPassword = kProviderPassword;
  router_.SetDefaultResponse(FakeResponse::Page("ok"));
  // A page that echoes the secrets back, the digest in the other case.
  router_.SetPage("status1.htm",
                  std::string("WAN-IP: 1.2.3.4<br>pw=") + kPassword + "<br>" + kDigestUpper);
  router_.SetPage("status2.htm", std::string("pw=") + kProviderPassword + "<br>");
  // One cycle sends every request checked below: the login, both status pages and the sign-off.
  ASSERT_TRUE(PollCycles(1));

  // The requests carry the real values.
  const std::vector<FakeRequest> status1 = router_.RequestsTo("status1.htm");
  ASSERT_EQ(status1.size(), 1u);
  // The query sent carries both digests unmasked, so masking changes only the trace and not the
  // request.
  EXPECT_EQ(status1[0].Query, std::string("pw=") + kDigestLower + "&u=" + kUserDigest);
  EXPECT_EQ(router_.RequestsTo("status2.htm")[0].Query, "isp=isp-user:pppoe-pw");
  EXPECT_EQ(router_.RequestsTo("login.cgi")[0].Body, "user=admin&pw=s3cret");

  ExpectNoSecretInTraces();
  EXPECT_EQ(Lines("T Status1:"),
            std::vector<std::string>{
                P("T Status1: http://127.0.0.1:PORT/status1.htm?pw=***&u=***\r\n Port: PORT")});
  // Status2 traces its URL before the provider step: the placeholders show.
  EXPECT_EQ(
      Lines("T Status1 ResultCode"),
      std::vector<std::string>{P("T Status1 ResultCode: 200 Stream-Size: 64 Contents: WAN-IP: "
                                 "1.2.3.4<br>pw=***<br>***\r\n Port: PORT")});
  EXPECT_EQ(Lines("T Status2:"),
            std::vector<std::string>{
                P("T Status2: http://127.0.0.1:PORT/status2.htm?isp=%_USERNAME_%:%_PASSWORD_%\r\n "
                  "Port: PORT")});
  EXPECT_EQ(Lines("T SignOff:"),
            std::vector<std::string>{
                P("T SignOff: http://127.0.0.1:PORT/logout.cgi?pw=***\r\n Port: PORT")});
  // The value parsed by the Echo key is traced as stars.
  EXPECT_TRUE(Logged("T GetStatus2 Value: ***"));
  // The list report itself carries the value: it is status, not trace.
  EXPECT_TRUE(Logged(std::string("S2 Echo=") + kProviderPassword));
}

TEST_F(SecretMaskingTest, CommandTracesShowStarsWhereSecretsStand) {
  TRouterEntry e = BasicModel(router_.Port());
  // The trace of this command shows the request as configured, so %_PASSWORD_% appears unexpanded
  // while the password and its digest are masked.
  e.GoOnlineRequest = "dial.cgi?pw=%PASSWORD%&h=MD5PasswordL(%PASSWORD%)&isp=%_PASSWORD_%";
  e.UserDef2Request = "<POST>/ud.cgi?pw=%PASSWORD%&h=MD5Password(%PASSWORD%)";
  e.UserDef3Request = "ud.cgi?isp=%_PASSWORD_%";
  Start({e}, "admin", kPassword);
  engine_->ProviderUserName = "isp-user";
  engine_->ProviderPassword = kProviderPassword;
  router_.SetDefaultResponse(FakeResponse::Error(404));  // exception lines too
  // A 404 makes each command return false, but each one still sends its request, which the count
  // of three confirms.
  EXPECT_FALSE(engine_->GoOnline());
  EXPECT_FALSE(engine_->UserDefFunction2());
  EXPECT_FALSE(engine_->UserDefFunction3());
  EXPECT_EQ(router_.RequestCount(), 3u);
  ExpectNoSecretInTraces();
  EXPECT_EQ(Lines("T GoOnline:"),
            std::vector<std::string>{
                P("T GoOnline: dial.cgi?pw=***&h=***&isp=%_PASSWORD_%\r\n Port: PORT")});
  // The <POST> prefix stays in the trace, and the MD5Password digest is masked just like the
  // lowercase one.
  EXPECT_EQ(
      Lines("T UserDefFunction 2 <POST>"),
      std::vector<std::string>{P("T UserDefFunction 2 <POST>/ud.cgi?pw=***&h=***\r\n Port: PORT")});
}

TEST_F(SecretMaskingTest, ChangedPasswordIsMaskedFromTheNextLineOn) {
  TRouterEntry e = BasicModel(router_.Port());
  e.GoOnlineRequest = "dial.cgi?pw=%PASSWORD%";
  Start({e}, "admin", kPassword);
  router_.SetDefaultResponse(FakeResponse::Page("ok"));
  // The mask has to follow a password changed after Start. Otherwise "n3w-pass" would appear in
  // the GoOnline trace.
  engine_->SetPassword("n3w-pass");
  EXPECT_TRUE(engine_->GoOnline());
  EXPECT_EQ(router_.Requests()[0].Query, "pw=n3w-pass");
  EXPECT_EQ(Lines("T GoOnline:"),
            std::vector<std::string>{P("T GoOnline: dial.cgi?pw=***\r\n Port: PORT")});
}

}  // namespace
}  // namespace lk::test
