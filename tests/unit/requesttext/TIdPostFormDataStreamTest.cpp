#include <gtest/gtest.h>

#include "engine/RequestText.h"
#include "engine/TIdPostFormDataStream.h"

namespace lk {
namespace {

// Records the content types the body hands to its client.
struct ContentTypeLog {
  std::vector<std::string> types;
  TIdPostFormDataStream::HttpSink sink() {
    return [this](const std::string& type) { types.push_back(type); };
  }
};

struct FormCase {
  std::string request;  // a "<POST>" request text
  std::string body;     // what goes on the wire
};

class FormBodyTable : public ::testing::TestWithParam<FormCase> {};

TEST_P(FormBodyTable, RequestTextBecomesBody) {
  ContentTypeLog log;
  TIdPostFormDataStream body;
  FillFormData(SplitPostRequest(GetParam().request).Data, body, log.sink());
  std::string error;
  ASSERT_TRUE(body.BuildBody(&error)) << error;
  EXPECT_EQ(body.Body(), GetParam().body);
  EXPECT_EQ(log.types, std::vector<std::string>{"application/x-www-form-urlencoded"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormBodyTable,
    ::testing::Values(FormCase{"<POST>/login.cgi?user=admin&pw=secret", "user=admin&pw=secret"},
                      FormCase{"<POST>x?v=a +b", "v=a++b"},    // space and "+" both become "+"
                      FormCase{"<POST>x?v=a%2Fb", "v=a%2Fb"},  // decoded to "/", encoded again
                      FormCase{"<POST>x?v=a%00b", "v=ab"},     // "%00" vanishes
                      FormCase{"<POST>x?mail=me%40home", "mail=me@home"},
                      FormCase{"<POST>x?a=1&b=&c=3", "a=1&c=3"},  // empty value not sent
                      FormCase{"<POST>x?a=1&A=2&c", "A=2&=c"},    // same name replaced in place
                      FormCase{"<POST>just text", "=just+text"},  // no "?": one nameless field
                      FormCase{"<POST>x?n%41me=v", "n%41me=v"},   // names are sent as given
                      FormCase{"<POST>x?", ""}));

TEST(TIdPostFormDataStream, WithoutClientEveryReadFails) {
  TIdPostFormDataStream body;
  body.AddField("a", "1", false);
  std::string error;
  EXPECT_FALSE(body.BuildBody(&error));
  EXPECT_EQ(error, "Assign IdHTTP Component first!");
  size_t size = 99;
  error.clear();
  EXPECT_FALSE(body.Size(size, &error));
  EXPECT_EQ(error, "Assign IdHTTP Component first!");
  char buf[4];
  size_t read = 99;
  EXPECT_FALSE(body.Read(0, buf, sizeof buf, read));
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(body.Body(), "");
}

TEST(TIdPostFormDataStream, WriteIsRefused) {
  ContentTypeLog log;
  TIdPostFormDataStream body(log.sink());
  std::string error;
  EXPECT_FALSE(body.Write("x", 1, &error));
  EXPECT_EQ(error, "Unsupported operation.");
}

TEST(TIdPostFormDataStream, ReadsInChunksAndRebuildsAfterAChange) {
  ContentTypeLog log;
  TIdPostFormDataStream body(log.sink());
  body.AddField("user", "a b", false);
  body.AddField("x", "%41", false);  // kept as given, then encoded as it is
  size_t size = 0;
  ASSERT_TRUE(body.Size(size));
  EXPECT_EQ(size, 14u);
  std::string collected;
  char chunk[5];
  for (size_t offset = 0;;) {
    size_t read = 0;
    ASSERT_TRUE(body.Read(offset, chunk, sizeof chunk, read));
    if (read == 0) break;
    collected.append(chunk, read);
    offset += read;
  }
  EXPECT_EQ(collected, "user=a+b&x=%41");
  EXPECT_EQ(log.types.size(), 1u);  // built once

  body.AddField("USER", "", false);  // removes the field, body is built again
  ASSERT_TRUE(body.BuildBody());
  EXPECT_EQ(body.Body(), "x=%41");
  EXPECT_EQ(log.types.size(), 2u);
}

}  // namespace
}  // namespace lk
