#include "service/ServiceOptions.h"

#include <string_view>

#include "app/LaunchOptions.h"
#include "log/Format.h"
#include "service/CommandLineNumber.h"

namespace flox::service {
namespace {

// The VALUE of "--name=VALUE"; nothing when argument is another option.
std::optional<std::wstring> ValueOf(std::wstring_view argument, std::wstring_view name) {
  if (!argument.starts_with(name)) return std::nullopt;
  const std::wstring_view rest = argument.substr(name.size());
  if (!rest.starts_with(L'=')) return std::nullopt;
  return std::wstring(rest.substr(1));
}

std::optional<std::int32_t> DriveNumber(const std::wstring& text) {
  std::int32_t value = 0;
  if (!ParseNumber(text, value)) return std::nullopt;
  return value;
}

void SetError(ServiceOptions& options, std::wstring error, bool unknownOption = false) {
  if (!options.Error.empty()) return;
  options.Error = std::move(error);
  options.UnknownOption = unknownOption;
}

// Program options that need a value.
bool TakeFileOption(ServiceOptions& options, std::wstring_view argument, std::wstring_view name,
                    std::optional<std::wstring>& into) {
  if (argument == name) {
    SetError(options, FormatText(L"%s needs a value: %s=FILE", name, name));
    return true;
  }
  auto value = ValueOf(argument, name);
  if (!value) return false;
  if (value->empty()) SetError(options, FormatText(L"%s needs a value: %s=FILE", name, name));
  into = std::move(value);
  return true;
}

// flox's spellings of the log option, which both programs take.
bool TakeSlashLogOption(ServiceOptions& options, std::wstring_view argument) {
  for (const std::wstring_view name : {std::wstring_view(L"/log"), std::wstring_view(L"/l")}) {
    if (auto value = ValueOf(argument, name)) {
      if (value->empty()) SetError(options, FormatText(L"%s= needs a value: %s=FILE", name, name));
      options.LogFile = std::move(value);
      return true;
    }
  }
  return false;
}

// flox's spellings of the change history's options. Their values and their checks are
// flox's parser's (TakeHistoryOptions), so that both programs read them alike.
bool IsHistoryOption(std::wstring_view argument) {
  for (const std::wstring_view name : {std::wstring_view(L"--history-file"), std::wstring_view(L"/history-file")}) {
    if (argument == name || (argument.starts_with(name) && argument.substr(name.size()).starts_with(L'='))) {
      return true;
    }
  }
  return argument == L"--no-history" || argument == L"/no-history";
}

void TakeHistoryOptions(ServiceOptions& options, const std::vector<std::wstring>& historyArguments) {
  if (historyArguments.empty()) return;
  LaunchOptions parsed = ParseLaunchOptions(historyArguments);
  if (!parsed.Error.empty()) SetError(options, std::move(parsed.Error));
  options.HistoryFile = std::move(parsed.HistoryFile);
  options.NoHistory = parsed.NoHistory;
}

}  // namespace

ServiceOptions ParseServiceOptions(const std::vector<std::wstring>& arguments) {
  ServiceOptions options;
  std::vector<std::wstring> historyArguments;
  for (const std::wstring& argument : arguments) {
    if (IsHistoryOption(argument)) {
      historyArguments.push_back(argument);
    } else if (argument == L"--help" || argument == L"-h") {
      options.Help = true;
    } else if (argument == L"--version") {
      options.Version = true;
    } else if (argument == L"--yes" || argument == L"-y") {
      options.Yes = true;
    } else if (argument == L"--fast") {
      options.Fast = true;
    } else if (TakeFileOption(options, argument, L"--simulate", options.SimulateFile) ||
               TakeFileOption(options, argument, L"--save-machine", options.SaveMachineFile) ||
               TakeFileOption(options, argument, L"--log", options.LogFile) || TakeSlashLogOption(options, argument)) {
    } else if (auto drive = ValueOf(argument, L"--drive"); drive || argument == L"--drive") {
      options.Drive = drive ? DriveNumber(*drive) : std::nullopt;
      if (!options.Drive) SetError(options, L"--drive needs a drive number: --drive=N");
    } else if (auto serial = ValueOf(argument, L"--serial"); serial || argument == L"--serial") {
      if (!serial || serial->empty()) SetError(options, L"--serial needs the drive's serial number: --serial=S");
      options.Serial = std::move(serial);
    } else if (argument.starts_with(L"--") && !options.Command.empty()) {
      const std::size_t equals = argument.find(L'=');
      options.CommandOptions[argument.substr(2, equals == std::wstring::npos ? std::wstring::npos : equals - 2)] =
          equals == std::wstring::npos ? std::wstring() : argument.substr(equals + 1);
    } else if (argument.starts_with(L'-') && argument.size() > 1) {
      SetError(options, FormatText(L"unknown option %s (see --help)", argument), true);
    } else if (options.Command.empty()) {
      options.Command = argument;
    } else {
      options.Arguments.push_back(argument);
    }
  }
  TakeHistoryOptions(options, historyArguments);
  if (options.SaveMachineFile && !options.SimulateFile) {
    SetError(options, L"--save-machine needs --simulate: only a simulated machine can be saved");
  }
  if (options.Command.empty() && (options.Drive || options.Serial)) {
    SetError(options, FormatText(L"%s names a drive but no command to run on it (see --help for the commands; "
                                 L"without --drive and --serial the drives are listed)",
                                 options.Drive ? L"--drive" : L"--serial"));
  }
  if (!options.Command.empty() && !options.Drive && !options.Serial) {
    SetError(options, FormatText(L"%s needs the drive: --drive=N or --serial=S (run without a command to list the "
                                 L"drives)",
                                 options.Command));
  }
  return options;
}

}  // namespace flox::service
