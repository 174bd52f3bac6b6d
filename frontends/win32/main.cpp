// flox.exe: the field firmware update tool as a Windows dialog application. The same
// command line as flox: "/s", "/log=", "/l=", --simulate=FILE, --save-machine=FILE,
// --help and --version.
#include <string>
#include <vector>

#include "app/Launch.h"
#include "app/LaunchOptions.h"
#include "app/MachineSession.h"
#include "machines/Machines.h"
#include "platform/TextCodec.h"
#include "platform/windows/Win32.h"
#include "win32/Win32Toolkit.h"

// After windows.h.
#include <commctrl.h>
#include <shellapi.h>

namespace {

constexpr wchar_t kProgramName[] = L"flox";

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

}  // namespace

int main() {
  using namespace flox;
  const LaunchOptions options = ParseLaunchOptions(Arguments());
  if (options.Help && options.Error.empty()) {
    Print(HelpText(kProgramName));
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
  const std::int32_t exitCode = RunProgram(toolkit, options, session, [&toolkit](std::wstring_view problem) {
    toolkit.ShowMessageBox({std::wstring(problem), {}, platform::MessageBoxButtons::Ok});
  });
  // The whole 32-bit code reaches the caller: 3000 stays 3000.
  return exitCode;
}
