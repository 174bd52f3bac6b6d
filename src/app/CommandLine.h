#pragma once
// The command line of the tool: "/s" for an unattended run, "/parallel" to update
// independent drives at the same time, "/log=" or "/l=" for the log file, "/report=" for the
// JSON report of the run. Tokens are separated by single spaces; there is no quoting, so a value cannot hold
// a space and two spaces in a row make an empty token that matches nothing.
#include <string>
#include <string_view>
#include <vector>

namespace flox {

// The name of the log file beside the program when no option names one.
inline constexpr std::wstring_view kDefaultLogFileName = L"VARNEX.txt";

std::vector<std::wstring_view> SplitCommandLine(std::wstring_view commandLine);

// True when a token is "/s" as a whole, in any letter case.
bool HasSilentOption(std::wstring_view commandLine);

// True when a token is "/parallel" as a whole, in any letter case.
bool HasParallelOption(std::wstring_view commandLine);

// The log file path the command line chooses. Tokens are examined in order; one that
// starts with "/log=" or "/l=" (letter case as written) carries the text between its first
// "=" and the next "=" (or its end), with every double quote removed. The first such value
// that is not empty wins; an empty one resets the choice to defaultPath.
std::wstring LogFilePathFromCommandLine(std::wstring_view commandLine,
                                        const std::wstring& defaultPath);

// The JSON report file the command line asks for: the rest of the first token that starts
// with "/report=" (letter case as written) and names a file, double quotes removed; empty
// when no token asks for a report.
std::wstring ReportFilePathFromCommandLine(std::wstring_view commandLine);

// The default log file of a program in programDirectory: the default name beside the
// program, or in the system's log folder when the program is installed there (the
// platform says which folders those are).
std::wstring DefaultLogFilePathFor(const std::wstring& programDirectory);

// The default log file of the running program. The log folder of an installed program is
// made when it is missing.
std::wstring DefaultLogFilePath();

// The arguments after the program name as one command line: joined with single spaces, as
// the operating system of the original tool hands its command line over.
std::wstring JoinArguments(const std::vector<std::wstring>& arguments);

}  // namespace flox
