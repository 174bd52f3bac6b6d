#pragma once
// Points the log at a fresh file in a temporary folder for one test and reads it back.
#include <filesystem>
#include <string>
#include <vector>

namespace flox::testing {

class TestLogFile {
 public:
  TestLogFile();
  ~TestLogFile();
  TestLogFile(const TestLogFile&) = delete;
  TestLogFile& operator=(const TestLogFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Raw bytes of the file ("" when it does not exist).
  std::string Contents() const;
  // The messages of all lines: timestamp and its space removed, CR LF removed.
  std::vector<std::string> Messages() const;

 private:
  std::filesystem::path directory_;
  std::filesystem::path path_;
  std::wstring previous_;
};

}  // namespace flox::testing
