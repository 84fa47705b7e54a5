/*
 * Holds form fields and builds an urlencoded body from them lazily. AddField changes the fields
 * and drops the built body, BuildBody rebuilds it once and passes the content type to the HTTP
 * sink, and Size and Read serve the cached buffer.
 */
#include "engine/TIdPostFormDataStream.h"

#include <algorithm>
#include <cstring>

#include "engine/RequestText.h"

namespace lk {

TIdPostFormDataStream::TIdPostFormDataStream(HttpSink http) : http_(std::move(http)) {}

void TIdPostFormDataStream::AddField(std::string_view name, std::string_view value, bool decode) {
  if (decode) {
    fields_.SetValue(name, URLDecodeValue(value));
  } else {
    fields_.SetValue(name, value);
  }
  buffer_.clear();
  built_ = false;
}

bool TIdPostFormDataStream::BuildBody(std::string* error) {
  if (!http_) {
    if (error) *error = kNoHttpError;
    return false;
  }
  if (!built_) {
    // The content type is handed over only when the body is rebuilt, not on every call.
    http_(contentType_);
    std::string body;
    for (const auto& [name, value] : fields_.Pairs()) {
      if (!body.empty()) body += '&';  // every field adds at least "="
      body += name;
      body += '=';
      // Only values are encoded and names go in as given, so fields a:1 and b:2 yield "a=1&b=2".
      body += URLEncodeValue(value);
    }
    buffer_ = std::move(body);
    built_ = true;
  }
  return true;
}

bool TIdPostFormDataStream::Size(size_t& size, std::string* error) {
  size = 0;
  if (!BuildBody(error)) return false;
  size = buffer_.size();
  return true;
}

bool TIdPostFormDataStream::Read(size_t offset, char* dest, size_t count, size_t& read,
                                 std::string* error) {
  read = 0;
  if (!BuildBody(error)) return false;
  // Reading at or past the end succeeds with read at 0.
  if (offset >= buffer_.size()) return true;
  read = std::min(count, buffer_.size() - offset);
  std::memcpy(dest, buffer_.data() + offset, read);
  return true;
}

bool TIdPostFormDataStream::Write(const char*, size_t, std::string* error) {
  if (error) *error = kUnsupportedError;
  return false;
}

}  // namespace lk
