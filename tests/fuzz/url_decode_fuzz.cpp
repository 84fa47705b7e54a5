// URL value coding and the form body built from a request text's data part.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/RequestText.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool SentAsIs(unsigned char c) {
  if (c < 33 || c > 126) return false;
  return std::string_view("&/:;<=>?\\").find(static_cast<char>(c)) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);

  const std::string decoded = lk::URLDecodeValue(in);
  Check(decoded.size() <= in.size());

  const std::string encoded = lk::URLEncodeValue(in);
  for (char c : encoded) Check(SentAsIs(static_cast<unsigned char>(c)));

  // "%" is sent as it is, so only texts without it (and without the zero byte, which
  // decoding drops) come back unchanged.
  if (in.find('\0') == std::string_view::npos && in.find('%') == std::string_view::npos) {
    Check(lk::URLDecodeValue(encoded) == in);
  }

  lk::TIdPostFormDataStream body;
  std::string contentType;
  lk::FillFormData(in, body, [&](const std::string& type) { contentType = type; });
  Check(body.BuildBody());
  Check(contentType == "application/x-www-form-urlencoded");
  // Values are encoded, names go as they are: a space on the wire comes from a name.
  bool spaceInName = false;
  for (const auto& [name, value] : body.Fields().Pairs()) {
    Check(!value.empty());
    spaceInName = spaceInName || name.find(' ') != std::string::npos;
  }
  Check(spaceInName || body.Body().find(' ') == std::string::npos);
  return 0;
}
