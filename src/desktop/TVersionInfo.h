#pragma once
// The program's file version. There is no version resource on Linux: the build writes
// the version into a generated header, and this is its reader.
#include <string>
#include <string_view>

namespace lk {

class TVersionInfo {
 public:
  // The running program's version (the generated header).
  TVersionInfo();
  // A given version text, for callers that read it from elsewhere; empty means none.
  explicit TVersionInfo(std::string file_version);

  bool Valid() const { return !file_version_.empty(); }
  // "2.0.0.203", or empty when there is no version.
  const std::string& FileVersionText() const { return file_version_; }

 private:
  std::string file_version_;
};

// The About box's version text: a.b.c.d becomes "a.PadTwo(b) [a.PadTwo(b).c.PadFour(d)]",
// so 2.0.0.203 gives "2.00 [2.00.0.0203]". Empty stays empty; a text that is not four
// dot-separated numbers is returned unchanged.
std::string FormatVersionText(std::string_view file_version);

}  // namespace lk
