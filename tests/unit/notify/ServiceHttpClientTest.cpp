#include <gtest/gtest.h>

#include <string>

#include "fakes/FakeService.h"
#include "notify/ServiceHttpClient.h"

namespace lk {
namespace {

using test::FakeService;

struct MaskCase {
  std::string url;
  std::string shown;
};

class MaskServiceUrlTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskServiceUrlTest, HidesPasswords) {
  EXPECT_EQ(MaskServiceUrl(GetParam().url), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, MaskServiceUrlTest,
    ::testing::Values(MaskCase{"https://gw/client/sendsms.php?Username=u&Password=p%26w&SMSTo=1",
                               "https://gw/client/sendsms.php?Username=u&Password=***&SMSTo=1"},
                      MaskCase{"http://gw/x?password=last", "http://gw/x?password=***"},
                      MaskCase{"http://gw/x?Password=&a=1", "http://gw/x?Password=***&a=1"},
                      MaskCase{"https://user:pw@host/nic/update?myip=1",
                               "https://user:***@host/nic/update?myip=1"},
                      MaskCase{"https://host/nic/update?system=dyndns&myip=1.2.3.4",
                               "https://host/nic/update?system=dyndns&myip=1.2.3.4"}));

TEST(ServiceHttpClient, FetchesOnlyHttpAndHttps) {
  ServiceHttpClient client;
  ServiceRequest request;
  request.Url = "file:///etc/hostname";
  const ServiceResult result = client.Get(request);
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());
  EXPECT_TRUE(result.body.empty());
}

TEST(ServiceHttpClient, CapsTheBody) {
  FakeService service;
  service.SetStanding({200, std::string(ServiceHttpClient::kMaxBodyBytes + 1, 'x')});
  ServiceHttpClient client;
  ServiceRequest request;
  request.Url = service.BaseUrl() + "/big";
  const ServiceResult result = client.Get(request);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "Response too large");
  EXPECT_LE(result.body.size(), ServiceHttpClient::kMaxBodyBytes);
}

TEST(ServiceHttpClient, AbortBeforeTheRequestSendsNothing) {
  FakeService service;
  ServiceHttpClient client;
  client.AbortRequest();
  ServiceRequest request;
  request.Url = service.BaseUrl() + "/x";
  const ServiceResult result = client.Get(request);
  EXPECT_TRUE(result.aborted);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(service.Hits().empty());
}

}  // namespace
}  // namespace lk
