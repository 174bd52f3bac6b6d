#include "app/CommandLine.h"

#include <algorithm>

#include "log/LogFile.h"
#include "platform/FileSystem.h"
#include "platform/InstalledLocation.h"
#include "platform/WideCompare.h"

namespace flox {
namespace {

bool IsLogOption(std::wstring_view token) {
  return token.starts_with(L"/log=") || token.starts_with(L"/l=");
}

// A switch is a token of its own: "/sx" or "/parallel=1" is not the switch.
bool HasSwitch(std::wstring_view commandLine, std::wstring_view name) {
  const auto tokens = SplitCommandLine(commandLine);
  return std::any_of(tokens.begin(), tokens.end(),
                     [name](std::wstring_view token) { return platform::EqualsIgnoringCase(token, name); });
}

}  // namespace

std::vector<std::wstring_view> SplitCommandLine(std::wstring_view commandLine) {
  std::vector<std::wstring_view> tokens;
  std::size_t start = 0;
  while (true) {
    const std::size_t space = commandLine.find(L' ', start);
    if (space == std::wstring_view::npos) {
      tokens.push_back(commandLine.substr(start));
      return tokens;
    }
    tokens.push_back(commandLine.substr(start, space - start));
    start = space + 1;
  }
}

bool HasSilentOption(std::wstring_view commandLine) { return HasSwitch(commandLine, L"/s"); }

bool HasParallelOption(std::wstring_view commandLine) { return HasSwitch(commandLine, L"/parallel"); }

std::wstring LogFilePathFromCommandLine(std::wstring_view commandLine,
                                        const std::wstring& defaultPath) {
  std::wstring path = defaultPath;
  if (commandLine.empty()) return path;
  for (std::wstring_view token : SplitCommandLine(commandLine)) {
    if (!IsLogOption(token)) continue;
    const std::size_t first = token.find(L'=');
    const std::size_t next = token.find(L'=', first + 1);
    std::wstring value(token.substr(first + 1, next == std::wstring_view::npos
                                                   ? std::wstring_view::npos
                                                   : next - first - 1));
    std::erase(value, L'"');
    // A value that is nothing but quotes names no file either; taking it would leave the
    // path empty and drop every log line without notice.
    if (value.empty()) {
      path = defaultPath;
      continue;
    }
    return value;
  }
  return path;
}

std::wstring ReportFilePathFromCommandLine(std::wstring_view commandLine) {
  constexpr std::wstring_view kReportOption = L"/report=";
  for (std::wstring_view token : SplitCommandLine(commandLine)) {
    if (!token.starts_with(kReportOption)) continue;
    std::wstring value(token.substr(kReportOption.size()));
    std::erase(value, L'"');
    if (!value.empty()) return value;
  }
  return {};
}

std::wstring DefaultLogFilePathFor(const std::wstring& programDirectory) {
  std::wstring path = platform::InstalledLogDirectory(programDirectory).value_or(programDirectory);
  path += platform::kPathSeparator;
  path += kDefaultLogFileName;
  return path;
}

std::wstring DefaultLogFilePath() {
  const std::wstring programDirectory = GetModuleDirectory();
  // A folder that cannot be made leaves the lines to be dropped, as with any log path
  // that cannot be opened.
  if (const auto logDirectory = platform::InstalledLogDirectory(programDirectory)) {
    platform::MakeLogDirectory(*logDirectory);
  }
  return DefaultLogFilePathFor(programDirectory);
}

std::wstring JoinArguments(const std::vector<std::wstring>& arguments) {
  std::wstring line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += L' ';
    line += arguments[i];
  }
  return line;
}

}  // namespace flox
