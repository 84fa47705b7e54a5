/*
 * Runs a program through the shell with popen and collects what it writes to standard output
 * through the pipe. Its input and its standard error pass through files in the scratch folder,
 * which are written before and read after the run. The exit status from pclose becomes the exit
 * code.
 */
#include "support/ProgramRun.h"

#include <sys/wait.h>

#include <cstdio>

namespace lk::test {

RunResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::string& input, const TempDir& scratch) {
  const std::filesystem::path in = scratch.write("stdin", input);
  const std::filesystem::path err = scratch / "stderr";
  std::string command = "'" + program.string() + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  // The shell redirects standard input from the written file and standard error to a file; only
  // standard output comes back through the pipe.
  command += " <'" + in.string() + "' 2>'" + err.string() + "'";
  RunResult run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  // Anything but a normal exit, such as a kill by signal or a failed pclose, leaves the exit code
  // at -1.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = TempDir::read(err);
  return run;
}

}  // namespace lk::test
