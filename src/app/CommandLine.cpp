#include "app/CommandLine.h"

#include <algorithm>

#include "log/LogFile.h"
#include "platform/FileSystem.h"
#include "platform/InstalledLocation.h"
#include "platform/WideCompare.h"

namespace flox {
namespace {

constexpr std::wstring_view kReportOption = L"/report=";

// A value that opens a double quote without closing it was cut at a space.
bool IsCutValue(std::wstring_view token) { return std::count(token.begin(), token.end(), L'"') % 2 != 0; }

// A switch is a token of its own: "/sx" or "/parallel=1" is not the switch.
bool HasSwitch(const CommandLineTokens& commandLine, std::wstring_view name) {
  const auto& tokens = commandLine.Tokens();
  return std::any_of(tokens.begin(), tokens.end(),
                     [name](std::wstring_view token) { return platform::EqualsIgnoringCase(token, name); });
}

}  // namespace

bool IsLogOption(std::wstring_view token) {
  return token.starts_with(L"/log=") || token.starts_with(L"/l=") || token.starts_with(L"--log=");
}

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

CommandLineTokens::CommandLineTokens(std::wstring_view line) {
  for (const std::wstring_view token : SplitCommandLine(line)) tokens_.emplace_back(token);
}

CommandLineTokens CommandLineTokens::FromArguments(std::vector<std::wstring> arguments) {
  CommandLineTokens commandLine;
  commandLine.tokens_ = std::move(arguments);
  return commandLine;
}

bool HasSilentOption(const CommandLineTokens& commandLine) { return HasSwitch(commandLine, L"/s"); }

bool HasParallelOption(const CommandLineTokens& commandLine) { return HasSwitch(commandLine, L"/parallel"); }

std::wstring LogFilePathFromCommandLine(const CommandLineTokens& commandLine, const std::wstring& defaultPath) {
  std::wstring path = defaultPath;
  for (std::wstring_view token : commandLine.Tokens()) {
    if (!IsLogOption(token)) continue;
    const std::size_t first = token.find(L'=');
    const std::size_t next = token.find(L'=', first + 1);
    std::wstring value(
        token.substr(first + 1, next == std::wstring_view::npos ? std::wstring_view::npos : next - first - 1));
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

std::wstring ReportFilePathFromCommandLine(const CommandLineTokens& commandLine) {
  for (std::wstring_view token : commandLine.Tokens()) {
    if (!token.starts_with(kReportOption)) continue;
    // The refused value names no file: its cut part could be another file of the user's.
    if (IsCutValue(token)) return {};
    std::wstring value(token.substr(kReportOption.size()));
    std::erase(value, L'"');
    if (!value.empty()) return value;
  }
  return {};
}

std::wstring CutFileValueProblem(const CommandLineTokens& commandLine) {
  for (std::wstring_view token : commandLine.Tokens()) {
    if (!IsLogOption(token) && !token.starts_with(kReportOption)) continue;
    const std::size_t equals = token.find(L'=');
    if (IsCutValue(token)) {
      return L"the value of " + std::wstring(token.substr(0, equals + 1)) +
             L" opens a double quote that it does not close (" + std::wstring(token) +
             L"): a path with a space was cut; give the whole option as one argument";
    }
  }
  return {};
}

namespace {

// The file in the folder an installed program keeps it in (made when missing: a folder that
// cannot be made leaves the file unwritable, which its writer then says), else beside the
// program.
std::wstring InFolder(const std::optional<std::wstring>& installedFolder, const std::wstring& programDirectory,
                      std::wstring_view name, bool makeFolder) {
  if (makeFolder && installedFolder) platform::MakeLogDirectory(*installedFolder);
  std::wstring path = installedFolder.value_or(programDirectory);
  path += platform::kPathSeparator;
  path += name;
  return path;
}

}  // namespace

std::wstring DefaultLogFilePathFor(const std::wstring& programDirectory) {
  return InFolder(platform::InstalledLogDirectory(programDirectory), programDirectory, kDefaultLogFileName, false);
}

std::wstring DefaultLogFilePath() {
  const std::wstring programDirectory = GetModuleDirectory();
  return InFolder(platform::InstalledLogDirectory(programDirectory), programDirectory, kDefaultLogFileName, true);
}

std::wstring DefaultHistoryFilePathFor(const std::wstring& programDirectory) {
  return InFolder(platform::InstalledHistoryDirectory(programDirectory), programDirectory, kDefaultHistoryFileName,
                  false);
}

std::wstring DefaultHistoryFilePath() {
  const std::wstring programDirectory = GetModuleDirectory();
  return InFolder(platform::InstalledHistoryDirectory(programDirectory), programDirectory, kDefaultHistoryFileName,
                  true);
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
