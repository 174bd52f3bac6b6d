// flox.exe: the field firmware update tool as a Windows dialog application. The same
// command line as flox: "/s", "/log=", "/l=", --simulate=FILE, --save-machine=FILE,
// --help and --version.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Launch.h"
#include "app/LaunchOptions.h"
#include "app/MachineSession.h"
#include "machines/Machines.h"
#include "machines/ProgramGuard.h"
#include "platform/TextCodec.h"
#include "platform/windows/Win32.h"
#include "win32/SelfTest.h"
#include "win32/Win32Toolkit.h"

// After windows.h.
#include <commctrl.h>
#include <shellapi.h>

namespace {

constexpr wchar_t kProgramName[] = L"flox";
// The option this front end reads itself, besides the options of every program.
constexpr std::wstring_view kSelfTestOption = L"--self-test";
constexpr std::wstring_view kFrontEndOptions[] = {kSelfTestOption};
constexpr wchar_t kSelfTestHelp[] =
    L"  --self-test=DIR      accept the agreement, tick, press Start and check the main\n"
    L"                       window's rows from its pixels; findings and a screenshot go\n"
    L"                       into DIR, and the exit code is 0 when every check held\n";

// The folder of --self-test=DIR, when given.
std::optional<std::wstring> SelfTestDirectory(const std::vector<std::wstring>& arguments) {
  const std::wstring prefix = std::wstring(kSelfTestOption) + L"=";
  for (const std::wstring& argument : arguments) {
    if (argument.starts_with(prefix)) return argument.substr(prefix.size());
  }
  return std::nullopt;
}

std::vector<std::wstring> Arguments() {
  std::vector<std::wstring> arguments;
  int count = 0;
  wchar_t** values = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (values == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(values[i]);
  ::LocalFree(values);
  return arguments;
}

// Help and version go to the console or pipe the program was started from; a program of
// the windows subsystem has none of its own.
void Print(const std::wstring& text) {
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) {
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  }
  DWORD mode = 0;
  DWORD written = 0;
  if (::GetConsoleMode(output, &mode)) {
    ::WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  } else {
    const std::string bytes = flox::platform::WideToUtf8(text);
    ::WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
}

int RunMain() {
  using namespace flox;
  const std::vector<std::wstring> arguments = Arguments();
  const LaunchOptions options = ParseLaunchOptions(arguments, kFrontEndOptions);
  if (options.Help && options.Error.empty()) {
    Print(HelpText(kProgramName) + kSelfTestHelp);
    return 0;
  }
  if (options.Version && options.Error.empty()) {
    Print(VersionText(kProgramName));
    return 0;
  }

  INITCOMMONCONTROLSEX controls {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);

  MachineSession session(machines::OpenMachine);
  win32::Win32Toolkit toolkit;
  std::optional<win32::SelfTest> selfTest;
  if (const auto directory = SelfTestDirectory(arguments)) {
    selfTest.emplace(*directory);
    toolkit.SetWatcher(&*selfTest);
  }
  const std::int32_t exitCode = RunProgram(toolkit, options, session, [&toolkit](std::wstring_view problem) {
    toolkit.ShowMessageBox({std::wstring(problem), {}, platform::MessageBoxButtons::Ok});
  });
  if (selfTest) return selfTest->Finish() ? 0 : 1;
  // The whole 32-bit code reaches the caller: 3000 stays 3000.
  return exitCode;
}

}  // namespace

int main() {
  return flox::machines::GuardedMain("flox", [] { return RunMain(); });
}
