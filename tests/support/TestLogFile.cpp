/*
 * Redirects the shared log path to a randomly named temporary folder and puts the old path back on
 * destruction. Reading back goes from raw bytes to lines to messages. Objects whose lives overlap
 * must be destroyed in reverse order of creation, or a stale path is restored.
 */
#include "support/TestLogFile.h"

#include <fstream>
#include <iterator>
#include <random>

#include "log/LogFile.h"

namespace flox::testing {

TestLogFile::TestLogFile() : previous_(LogFilePath()) {
  std::random_device seed;
  directory_ =
      std::filesystem::temp_directory_path() / ("flox-test-" + std::to_string(seed()) + "-" + std::to_string(seed()));
  std::filesystem::create_directories(directory_);
  path_ = directory_ / "VARNEX.txt";
  LogFilePath() = path_.wstring();
}

TestLogFile::~TestLogFile() {
  LogFilePath() = previous_;
  // With an error_code remove_all reports a failed deletion here instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string TestLogFile::Contents() const {
  std::ifstream in(path_, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> TestLogFile::Messages() const {
  std::vector<std::string> messages;
  const std::string text = Contents();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const std::size_t space = line.find(' ');
    messages.push_back(space == std::string::npos ? line : line.substr(space + 1));
    // Without a final CR LF, end is the text size, so start passes it and the loop stops.
    start = end + 2;
  }
  return messages;
}

}  // namespace flox::testing
