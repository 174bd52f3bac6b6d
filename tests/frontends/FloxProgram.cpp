/*
 * Runs the program under test as a child process and collects what it leaves behind. Each object
 * owns a temporary folder holding machine copies and the child's standard streams, which are plain
 * files rather than pipes, so a child with much output never blocks on a reader. Start launches
 * the child and Finish reaps it before reading its output; Run does both in turn.
 */
#include "FloxProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "support/SimMachineFixture.h"

extern char** environ;

namespace flox::testing {
// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

FloxProgram::FloxProgram(std::string binary) : binary_(std::move(binary)) {
  std::string pattern = (std::filesystem::temp_directory_path() / "flox-program-XXXXXX").string();
  // mkdtemp replaces the X's in pattern itself, so pattern then holds the real folder name.
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary folder";
  folder_ = pattern;
}

FloxProgram::~FloxProgram() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing a filesystem error out of the
  // destructor.
  std::filesystem::remove_all(folder_, ignored);
}

std::filesystem::path FloxProgram::CopyMachine(const std::string& name) const {
  const std::filesystem::path copy = folder_ / name;
  std::filesystem::copy_file(SourcePath("tests/frontends/machines/" + name), copy,
                             std::filesystem::copy_options::overwrite_existing);
  return copy;
}

ProgramRun FloxProgram::Run(const std::vector<std::string>& arguments, const std::string& input) const {
  return Finish(Start(arguments, input));
}

pid_t FloxProgram::Start(const std::vector<std::string>& arguments, const std::string& input,
                         const std::string& name) const {
  const std::filesystem::path in = folder_ / (name + "stdin.txt");
  const std::filesystem::path out = folder_ / (name + "stdout.txt");
  const std::filesystem::path err = folder_ / (name + "stderr.txt");
  // The temporary stream closes at the end of this statement, so the input is on disk before the
  // child opens it.
  std::ofstream(in, std::ios::binary) << input;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  std::vector<std::string> words {binary_};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not change from here until the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t child = 0;
  if (::posix_spawn(&child, binary_.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    ADD_FAILURE() << "cannot start " << binary_;
    // Finish and WaitUntilStopped skip waitpid for 0, which would otherwise wait for any child in
    // the process group.
    child = 0;
  }
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

ProgramRun FloxProgram::Finish(pid_t process, const std::string& name) const {
  ProgramRun run;
  int status = 0;
  if (process > 0 && ::waitpid(process, &status, 0) == process) {
    // Only the low 8 bits of an exit code arrive: 3000 is seen as 184. Death by a signal gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  run.out = ReadFile(folder_ / (name + "stdout.txt"));
  run.err = ReadFile(folder_ / (name + "stderr.txt"));
  return run;
}

bool FloxProgram::WaitUntilStopped(pid_t process) {
  int status = 0;
  // WUNTRACED also returns for a stopped child, which Finish must still reap. A child that ended
  // instead is reaped here and gives false.
  return process > 0 && ::waitpid(process, &status, WUNTRACED) == process && WIFSTOPPED(status);
}

std::vector<std::string> FloxProgram::LogMessages(const std::filesystem::path& log) const {
  std::vector<std::string> messages;
  std::istringstream lines(ReadFile(log));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t space = line.find(' ');
    // Drops everything through the first space; a line without one is kept whole.
    messages.push_back(space == std::string::npos ? line : line.substr(space + 1));
  }
  return messages;
}

}  // namespace flox::testing
