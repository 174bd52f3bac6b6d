#pragma once
// Runs the flox program (or another of the project's programs) as a separate process, with a script of answers on its standard
// input, in a fresh folder of its own.
#include <filesystem>
#include <string>
#include <vector>

namespace flox::testing {

struct ProgramRun {
  int status = -1;  // the exit status as a shell sees it
  std::string out;
  std::string err;
};

class FloxProgram {
 public:
  // binary: the program to run; flox unless a test names another.
  explicit FloxProgram(std::string binary = FLOX_BINARY);
  ~FloxProgram();
  FloxProgram(const FloxProgram&) = delete;
  FloxProgram& operator=(const FloxProgram&) = delete;

  // The folder the run works in (machine copies, logs).
  const std::filesystem::path& folder() const { return folder_; }
  // Copies tests/frontends/machines/<name> into the folder; returns the copy's path.
  std::filesystem::path CopyMachine(const std::string& name) const;
  // Runs flox with these arguments and this text on its standard input.
  ProgramRun Run(const std::vector<std::string>& arguments, const std::string& input = "") const;
  // The messages of the log file's lines (timestamps removed).
  std::vector<std::string> LogMessages(const std::filesystem::path& log) const;

 private:
  std::string binary_;
  std::filesystem::path folder_;
};

}  // namespace flox::testing
