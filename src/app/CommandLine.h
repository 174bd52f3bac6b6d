#pragma once
// The command line of the tool: "/s" for an unattended run, "/parallel" to update
// independent drives at the same time, "/log=" or "/l=" for the log file, "/report=" for the
// JSON report of the run. A command line held as one string is split at every single space;
// there is no quoting, so two spaces in a row make an empty token that matches nothing. The
// programs themselves are handed their arguments already split by the caller's quoting (the
// POSIX argument vector, the Windows command line as the system splits it), and take each
// argument whole as one token: "/report=/home/me/my dir/run.json" names exactly that file.
#include <string>
#include <string_view>
#include <vector>

namespace flox {

// The name of the log file beside the program when no option names one.
inline constexpr std::wstring_view kDefaultLogFileName = L"VARNEX.txt";

// The name of the change history beside the program when no option names one.
inline constexpr std::wstring_view kDefaultHistoryFileName = L"history.jsonl";

std::vector<std::wstring_view> SplitCommandLine(std::wstring_view commandLine);

// The arguments after the program name as one command line, joined with single spaces: the
// one string a Windows program is handed, so that every front end reads its options from
// the same form by the same rules.
std::wstring JoinArguments(const std::vector<std::wstring>& arguments);

// The tokens of a command line, from one string (split at every single space; implicit, so
// that a text can stand where a command line is wanted) or from arguments (each whole).
class CommandLineTokens {
 public:
  CommandLineTokens() = default;
  CommandLineTokens(std::wstring_view line);
  CommandLineTokens(const std::wstring& line) : CommandLineTokens(std::wstring_view(line)) {}
  CommandLineTokens(const wchar_t* line) : CommandLineTokens(std::wstring_view(line)) {}
  static CommandLineTokens FromArguments(std::vector<std::wstring> arguments);

  const std::vector<std::wstring>& Tokens() const { return tokens_; }
  bool Empty() const { return tokens_.empty() || (tokens_.size() == 1 && tokens_.front().empty()); }
  // The tokens joined with single spaces.
  std::wstring Text() const { return JoinArguments(tokens_); }
  bool operator==(const CommandLineTokens&) const = default;

 private:
  std::vector<std::wstring> tokens_;
};

// True when a token is "/s" as a whole, in any letter case.
bool HasSilentOption(const CommandLineTokens& commandLine);

// True when a token is "/parallel" as a whole, in any letter case.
bool HasParallelOption(const CommandLineTokens& commandLine);

// True when a token names the log file: it starts with "/log=", "/l=" or, as flox-service
// writes it, "--log=" (letter case as written).
bool IsLogOption(std::wstring_view token);

// The log file path the command line chooses. Tokens are examined in order; one that
// is a log option (IsLogOption) carries the text between its first
// "=" and the next "=" (or its end), with every double quote removed. The first such value
// that is not empty wins; an empty one resets the choice to defaultPath.
std::wstring LogFilePathFromCommandLine(const CommandLineTokens& commandLine, const std::wstring& defaultPath);

// The JSON report file the command line asks for: the rest of the first token that starts
// with "/report=" (letter case as written) and names a file, double quotes removed; empty
// when no token asks for a report, or when that token's value was cut (CutFileValueProblem):
// a refused value writes nothing anywhere.
std::wstring ReportFilePathFromCommandLine(const CommandLineTokens& commandLine);

// What is wrong with a file value of the command line that was cut: a log option's or a
// "/report=" value that opens a double quote without closing it is what a one-string
// command line split at the space of a quoted path leaves ("/log=\"C:\my" of
// "/log=\"C:\my logs\a.txt\""). Such a value is refused, never taken cut: the cut path
// could name another file. Empty when no value was cut.
std::wstring CutFileValueProblem(const CommandLineTokens& commandLine);

// The default log file of a program in programDirectory: the default name beside the
// program, or in the system's log folder when the program is installed there (the
// platform says which folders those are).
std::wstring DefaultLogFilePathFor(const std::wstring& programDirectory);

// The default log file of the running program. The log folder of an installed program is
// made when it is missing.
std::wstring DefaultLogFilePath();

// The default change history of a program in programDirectory: beside the program, or in
// the system's folder for the program's state when it is installed (as the log's place is
// chosen).
std::wstring DefaultHistoryFilePathFor(const std::wstring& programDirectory);

// The default change history of the running program. The history folder of an installed
// program is made when it is missing.
std::wstring DefaultHistoryFilePath();

}  // namespace flox
