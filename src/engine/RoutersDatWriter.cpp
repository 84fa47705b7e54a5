/*
 * Serialises router entries into a Routers.dat image in the reader's layout. WriteRoutersDat
 * checks the version and writes it, then for each entry rejects data the version cannot hold and
 * appends a record through WriteRecord. ByteWriter appends little-endian integers and strings with
 * a 16-bit length, and when a string or list is too long it records an error naming the model. The
 * image is built apart and handed to out only when every record succeeded.
 */
#include "engine/RoutersDatWriter.h"

#include <limits>

#include "engine/RoutersDatReader.h"

namespace lk {
namespace {

class ByteWriter {
 public:
  ByteWriter(std::string& out, std::string& error, const std::string& model)
      : out_(out), error_(error), model_(model) {}

  void U8(uint8_t v) { out_ += static_cast<char>(v); }
  void U32(uint32_t v) {
    // Least significant byte first, as the reader expects: 259 becomes 03 01 00 00.
    for (int i = 0; i < 4; ++i) out_ += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  bool String(const std::string& text, const char* field) {
    // The 16-bit length prefix caps a string at 65535 bytes; a 65536-byte string fails here
    // instead of wrapping to 0.
    if (text.size() > std::numeric_limits<uint16_t>::max()) {
      error_ = "router \"" + model_ + "\": " + field + " is " + std::to_string(text.size()) +
               " bytes long, more than the 65535 a string can hold";
      return false;
    }
    const auto n = static_cast<uint16_t>(text.size());
    U8(static_cast<uint8_t>(n & 0xFF));
    U8(static_cast<uint8_t>(n >> 8));
    out_ += text;
    return true;
  }
  bool KeyList(const TKeyList& list, const char* field) {
    // The reader takes the count as a signed 32-bit value, so larger counts are refused.
    if (list.Count() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
      error_ = "router \"" + model_ + "\": " + field + " has too many keys";
      return false;
    }
    U32(static_cast<uint32_t>(list.Count()));
    for (const auto& [name, value] : list.Pairs()) {
      // An over-long key or value is reported under the list's field name.
      if (!String(name, field) || !String(value, field)) return false;
    }
    return true;
  }

 private:
  std::string& out_;
  std::string& error_;
  const std::string& model_;
};

bool WriteRecord(const TRouterEntry& e, bool v259, std::string& out, std::string& error) {
  ByteWriter w(out, error, e.Name);
  // A negative port is written in two's complement, which the reader's ReadI32 turns back into the
  // same value.
  w.U32(static_cast<uint32_t>(e.Port));
  w.U8(e.BasicAuth);
  if (!w.String(e.LoginRequest, "LoginRequest")) return false;
  // The spare bytes are copied as they are, with no length prefix.
  out.append(reinterpret_cast<const char*>(e.Spare64.data()), e.Spare64.size());
  if (!w.String(e.Name, "Name") || !w.String(e.VendorURL, "VendorURL") ||
      !w.String(e.Comments, "Comments") || !w.String(e.GoOnlineRequest, "GoOnlineRequest") ||
      !w.String(e.GoOfflineRequest, "GoOfflineRequest") ||
      !w.String(e.Status1Page, "Status1Page") || !w.String(e.OfflineMarker, "OfflineMarker") ||
      !w.String(e.IPStartMarker, "IPStartMarker") || !w.String(e.IPEndMarker, "IPEndMarker") ||
      !w.String(e.Status2Page, "Status2Page") || !w.KeyList(e.Status2Keys, "Status2Keys") ||
      !w.String(e.UserDef1Request, "UserDef1Request") ||
      !w.String(e.UserDef2Request, "UserDef2Request") ||
      !w.String(e.UserDef3Request, "UserDef3Request") || !w.String(e.Spare1, "Spare1") ||
      !w.String(e.Spare2, "Spare2")) {
    return false;
  }
  w.U8(e.SpareFlag);
  if (!v259) return true;
  return w.String(e.SignOffRequest, "SignOffRequest") && w.String(e.Status3Page, "Status3Page") &&
         w.KeyList(e.Status3Keys, "Status3Keys") && w.String(e.Status4Page, "Status4Page") &&
         w.KeyList(e.Status4Keys, "Status4Keys");
}

}  // namespace

std::vector<std::string> FieldsBeyondVersion(const TRouterEntry& entry, uint32_t version) {
  std::vector<std::string> fields;
  // For version 258 and below, every 259-only field must be empty.
  if (version >= kRoutersDatVersion) return fields;
  if (!entry.SignOffRequest.empty()) fields.emplace_back("SignOffRequest");
  if (!entry.Status3Page.empty()) fields.emplace_back("Status3Page");
  if (!entry.Status3Keys.Empty()) fields.emplace_back("Status3Keys");
  if (!entry.Status4Page.empty()) fields.emplace_back("Status4Page");
  if (!entry.Status4Keys.Empty()) fields.emplace_back("Status4Keys");
  return fields;
}

bool WriteRoutersDat(const std::vector<TRouterEntry>& entries, uint32_t version, std::string& out,
                     std::string& error) {
  if (version != kRoutersDatVersion && version != kRoutersDatVersion258) {
    error = "format " + std::to_string(version) + " cannot be written (258 or 259)";
    return false;
  }
  std::string image;
  // The version field holds no strings, so the empty model name never appears in an error.
  ByteWriter(image, error, std::string()).U32(version);
  for (const TRouterEntry& entry : entries) {
    const auto beyond = FieldsBeyondVersion(entry, version);
    // Only the first offending field is named in the message.
    if (!beyond.empty()) {
      error = "router \"" + entry.Name + "\": " + beyond.front() + " cannot be stored in format " +
              std::to_string(version);
      return false;
    }
    if (!WriteRecord(entry, version == kRoutersDatVersion, image, error)) return false;
  }
  // On any failure above, out keeps its earlier contents.
  out = std::move(image);
  return true;
}

}  // namespace lk
