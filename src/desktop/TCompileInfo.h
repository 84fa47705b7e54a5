#pragma once
// When the program was built. The build writes the stamp into a generated header.
#include <string>

namespace lk {

class TCompileInfo {
 public:
  // The running program's build stamp.
  TCompileInfo();
  // A given stamp (tests, or a caller with its own).
  explicit TCompileInfo(std::string compile_date);

  // day.month.year hours:minutes:seconds, for example "19.05.2009 09:29:55".
  const std::string& CompileDate() const { return compile_date_; }

 private:
  std::string compile_date_;
};

}  // namespace lk
