#pragma once
// Runs a built program (lkctl) the way a user's shell would, capturing its output.
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace lk::test {

struct RunResult {
  int exit_code = -1;  // -1 when it could not run or did not exit normally
  std::string out;
  std::string err;
};

// Runs program with args, input on its standard input; scratch holds the redirection
// files. Arguments go in single quotes, so none may contain one.
RunResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::string& input, const TempDir& scratch);

}  // namespace lk::test
