#pragma once
// Runs the flox program (or another of the project's programs) as a separate process, with a script of answers on its
// standard input, in a fresh folder of its own.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace flox::testing {

struct ProgramRun {
  int status = -1;  // the exit status as a shell sees it
  std::string out;
  std::string err;
};

// A file's whole bytes, such as one a run wrote; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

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

  // The same in two steps, for a test that acts on the process meanwhile: Start returns
  // its id (0 when it cannot be started), Finish waits for its end. A test starts one
  // process at a time this way unless it gives each its own name (the files of its
  // standard streams).
  pid_t Start(const std::vector<std::string>& arguments, const std::string& input = "",
              const std::string& name = "") const;
  ProgramRun Finish(pid_t process, const std::string& name = "") const;
  // Waits until the process stops (SIGSTOP); false when it ended instead.
  static bool WaitUntilStopped(pid_t process);
  // The messages of the log file's lines (timestamps removed).
  std::vector<std::string> LogMessages(const std::filesystem::path& log) const;

 private:
  std::string binary_;
  std::filesystem::path folder_;
};

}  // namespace flox::testing
