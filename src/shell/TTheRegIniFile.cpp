#include "shell/TTheRegIniFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "i18n/MsgBox.h"
#include "platform/Ansi.h"

namespace lk {
namespace {

// The first query's buffer; larger values are read in a second query.
constexpr size_t kReadBufferSize = 2047;

// A signed decimal integer filling the whole text.
bool ParseInt32(const std::string& text, int32_t& out) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const char* digits = first;
  if (digits != last && (*digits == '+' || *digits == '-')) ++digits;
  if (digits == last || !std::all_of(digits, last, [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  if (*first == '+') ++first;  // from_chars takes '-' only
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last) return false;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  out = static_cast<int32_t>(value);
  return true;
}

// A floating-point number with a point as decimal separator, filling the whole text:
// sign, digits, optional fraction, optional exponent. No "inf" or "nan".
bool ParseFloat(const std::string& text, double& out) {
  size_t i = 0;
  const size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t sign_end = i;
  size_t digits = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  if (i != n) return false;
  // from_chars takes no '+' but keeps '-'; it never looks at the locale.
  const char* first = text.data() + (sign_end > 0 && text[0] == '+' ? 1 : 0);
  double value = 0;
  const auto [end, ec] = std::from_chars(first, text.data() + n, value);
  if (ec != std::errc() || end != text.data() + n) return false;
  out = value;
  return true;
}

}  // namespace

TTheRegIniFile::TTheRegIniFile(Registry& registry) : registry_(registry) {}

TTheRegIniFile::~TTheRegIniFile() { CloseKey(); }

std::string TTheRegIniFile::KeyPath() const {
  std::string path = Area;
  if (!path.empty() && path.front() == '\\') path.erase(0, 1);
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path + Section;
}

bool TTheRegIniFile::OpenKey(Mode mode) {
  const std::string path = KeyPath();
  if (cached_.open && cached_.mode == mode && cached_.path == path) return true;
  CloseKey();
  // Even a read creates a missing key.
  if (!registry_.KeyExists(path)) {
    registry_.CreateKey(path);
    if (!registry_.KeyExists(path)) return false;
  }
  cached_.open = true;
  cached_.path = path;
  cached_.mode = mode;
  return true;
}

void TTheRegIniFile::CloseKey() {
  cached_.open = false;
  cached_.path.clear();
}

bool TTheRegIniFile::CheckAreaAndSection() {
  if (!Area.empty() && !Section.empty()) return true;
  PlainMessage("Bitte Area und Section angeben.");
  return false;
}

// The text up to the first zero byte, or def with ErrorCode 1.
std::string TTheRegIniFile::ReadText(const std::string& name, const std::string& def) {
  if (!OpenKey(Mode::Read)) {
    error_code_ = ecReadFailed;
    return def;
  }
  std::string buffer(kReadBufferSize, '\0');
  size_t size = buffer.size();
  RegType type = RegType::String;
  RegQueryResult result = registry_.QueryValue(cached_.path, name, &type, buffer.data(), &size);
  if (result == RegQueryResult::MoreData) {
    buffer.assign(size, '\0');
    size = buffer.size();
    result = registry_.QueryValue(cached_.path, name, &type, buffer.data(), &size);
  }
  if (result != RegQueryResult::Ok) {
    error_code_ = ecReadFailed;
    return def;
  }
  buffer.resize(std::min(size, buffer.size()));
  const size_t zero = buffer.find('\0');
  if (zero != std::string::npos) buffer.resize(zero);
  return buffer;
}

std::string TTheRegIniFile::ReadString(const std::string& name, const std::string& def) {
  error_code_ = ecOk;
  if (!CheckAreaAndSection()) return def;
  return ReadText(name, def);
}

int32_t TTheRegIniFile::ReadInteger(const std::string& name, int32_t def) {
  error_code_ = ecOk;
  if (!CheckAreaAndSection()) return def;
  const std::string text = ReadText(name, "");
  if (text.empty()) return def;
  int32_t value = 0;
  if (!ParseInt32(text, value)) {
    error_code_ = ecNotInteger;
    return def;
  }
  return value;
}

bool TTheRegIniFile::ReadBool(const std::string& name, bool def) {
  error_code_ = ecOk;
  if (!CheckAreaAndSection()) return def;
  const std::string text = ReadText(name, "");
  if (text.empty()) return def;
  int32_t value = 0;
  if (!ParseInt32(text, value)) return def;
  return text == "1";
}

double TTheRegIniFile::ReadDate(const std::string& name, double def) {
  error_code_ = ecOk;
  if (!CheckAreaAndSection()) return def;
  const std::string text = ReadText(name, "");
  if (text.empty()) return def;
  double value = 0;
  if (!ParseFloat(text, value)) {
    error_code_ = ecNotDate;
    return def;
  }
  return value;
}

void TTheRegIniFile::ReadBinary(const std::string& name, std::string& stream) {
  error_code_ = ecOk;
  if (!CheckAreaAndSection()) return;
  stream.clear();
  if (name.empty() || !OpenKey(Mode::Read)) {
    error_code_ = ecReadFailed;
    return;
  }
  // First the size, then the data straight into the stream.
  size_t size = 0;
  RegType type = RegType::Binary;
  RegQueryResult result = registry_.QueryValue(cached_.path, name, &type, nullptr, &size);
  if (result == RegQueryResult::Ok && size > 0) {
    stream.resize(size);
    result = registry_.QueryValue(cached_.path, name, &type, stream.data(), &size);
    stream.resize(std::min(size, stream.size()));
  }
  if (result != RegQueryResult::Ok) {
    stream.clear();
    error_code_ = ecReadFailed;
  }
}

void TTheRegIniFile::WriteData(const std::string& name, RegType type, const std::string& data) {
  if (!OpenKey(Mode::Write) || !registry_.SetValue(cached_.path, name, type, data)) {
    error_code_ = ecWriteFailed;
  }
}

void TTheRegIniFile::WriteString(const std::string& name, const std::string& text) {
  error_code_ = ecOk;
  if (!CheckAreaAndSection()) return;
  std::string data = text;
  data += '\0';
  WriteData(name, RegType::String, data);
}

void TTheRegIniFile::WriteInteger(const std::string& name, int32_t value) {
  WriteString(name, std::to_string(value));
}

void TTheRegIniFile::WriteBool(const std::string& name, bool value) {
  // The text carries its own zero byte, so the value holds the digit and two zeros.
  WriteString(name, std::string(value ? "1" : "0", 2));
}

void TTheRegIniFile::WriteDate(const std::string& name, double value) {
  // Fixed point with five decimals, whatever the locale's decimal separator.
  std::array<char, 400> buf{};
  const auto [end, ec] =
      std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, 5);
  WriteString(name, ec == std::errc() ? std::string(buf.data(), end) : std::string());
}

void TTheRegIniFile::WriteBinary(const std::string& name, const std::string& stream) {
  error_code_ = ecOk;
  if (!CheckAreaAndSection()) return;
  WriteData(name, RegType::Binary, stream);
}

void TTheRegIniFile::ReadValueNames(std::vector<std::string>& list) {
  error_code_ = ecOk;
  if (Area.empty()) {
    PlainMessage("Bitte Area und Section angeben.");
    return;
  }
  list.clear();
  if (OpenKey(Mode::Read)) list = registry_.ValueNames(cached_.path);
  if (list.empty()) error_code_ = ecReadFailed;
}

void TTheRegIniFile::EraseSection(bool delete_key) {
  error_code_ = ecOk;
  if (!CheckAreaAndSection()) return;
  CloseKey();
  const std::string path = KeyPath();
  // Every key below the section, at any depth, as its full path.
  std::vector<std::string> keys;
  for (const std::string& name : registry_.SubKeys(path)) keys.push_back(path + '\\' + name);
  for (size_t i = 0; i < keys.size(); ++i) {
    for (const std::string& name : registry_.SubKeys(keys[i])) {
      keys.push_back(keys[i] + '\\' + name);
    }
  }
  // Sorted, a key comes after its parent; deleting from the end removes children first.
  std::sort(keys.begin(), keys.end(),
            [](const std::string& a, const std::string& b) { return ansi::CompareText(a, b) < 0; });
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) registry_.DeleteKey(*it);
  if (delete_key && !registry_.DeleteKey(path)) error_code_ = ecEraseFailed;
}

void TTheRegIniFile::BeginUpdate() { registry_.BeginUpdate(); }

void TTheRegIniFile::EndUpdate() {
  if (!registry_.EndUpdate()) error_code_ = ecWriteFailed;
  // A key made in a batch that did not reach the file must be made again.
  if (!registry_.InUpdate()) CloseKey();
}

TTheRegIniFile::Batch::~Batch() {
  try {
    End();
  } catch (...) {
    // Only allocation can throw here; the batch is over either way.
  }
}

void TTheRegIniFile::Batch::End() {
  TTheRegIniFile* store = store_;
  store_ = nullptr;
  if (store != nullptr) store->EndUpdate();
}

}  // namespace lk
