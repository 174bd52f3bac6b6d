#include "machines/ProgramGuard.h"

#include <exception>
#include <iostream>
#include <string>

#include "log/LogFile.h"
#include "platform/TextCodec.h"

namespace flox::machines {

int GuardedMain(std::string_view programName, const std::function<int()>& body) {
  std::string what = "an unknown fault";
  try {
    return body();
  } catch (const std::exception& fault) {
    what = fault.what();
  } catch (...) {
  }
  // Neither of these may throw again: the log writer reports failure as a value, and the
  // error stream only sets its state.
  try {
    WriteLog(L"[ERROR] %S stopped on an unexpected fault: %S", std::string(programName), what);
  } catch (...) {
  }
  std::cerr << programName << ": stopped on an unexpected fault: " << what << '\n';
  return 1;
}

void TellErrorStream(std::string_view programName, std::wstring_view problem) {
  std::cerr << programName << ": " << platform::WideToUtf8(std::wstring(problem)) << '\n';
}

}  // namespace flox::machines
