#pragma once
// The body of a form post, "application/x-www-form-urlencoded". The body is built on
// first use and again after a field changed; building it hands the content type to the
// HTTP client that will send it.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "types/TKeyList.h"

namespace lk {

class TIdPostFormDataStream {
 public:
  // The client's content-type setter (for lk::HttpClient: a lambda calling its setter).
  // The body needs one before it can be built, as the client that sends it.
  using HttpSink = std::function<void(const std::string& contentType)>;

  static constexpr const char* kNoHttpError = "Assign IdHTTP Component first!";
  static constexpr const char* kUnsupportedError = "Unsupported operation.";

  explicit TIdPostFormDataStream(HttpSink http = nullptr);

  void SetHttp(HttpSink http) { http_ = std::move(http); }
  bool HasHttp() const { return static_cast<bool>(http_); }

  const std::string& ContentType() const { return contentType_; }
  // Name=value fields in insertion order; an empty value removes its field.
  const TKeyList& Fields() const { return fields_; }

  // value is URL-decoded first when decode is set. The name is kept as given.
  void AddField(std::string_view name, std::string_view value, bool decode);

  // Builds the body when needed and sets the client's content type. False, with the
  // error text in *error, when no client is assigned.
  bool BuildBody(std::string* error = nullptr);

  // The stream side: each builds the body first and fails as BuildBody does.
  bool Size(size_t& size, std::string* error = nullptr);
  // Copies up to count bytes from offset; read is 0 at or past the end.
  bool Read(size_t offset, char* dest, size_t count, size_t& read, std::string* error = nullptr);
  // The body is read-only: always fails with kUnsupportedError.
  bool Write(const char* data, size_t count, std::string* error = nullptr);

  // The built body (empty until BuildBody succeeded).
  const std::string& Body() const { return buffer_; }

 private:
  HttpSink http_;
  std::string buffer_;
  bool built_ = false;
  std::string contentType_ = "application/x-www-form-urlencoded";
  TKeyList fields_;
};

}  // namespace lk
