// The command line, split at NUL bytes into arguments: the options of the programs, the
// tool's own "/s" and "/log=", and the formatter with the text as its pattern.
#include <cstdint>
#include <string>
#include <vector>

#include "../FuzzCheck.h"
#include "app/CommandLine.h"
#include "app/LaunchOptions.h"
#include "log/Format.h"
#include "platform/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::wstring> arguments;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    arguments.push_back(flox::platform::Utf8ToWide(text.substr(start, end - start)));
    start = end + 1;
  }
  const flox::LaunchOptions options = flox::ParseLaunchOptions(arguments);
  FUZZ_CHECK(!options.SaveMachineFile || options.SimulateFile || !options.Error.empty());
  (void)flox::HasSilentOption(options.CommandLine);
  (void)flox::LogFilePathFromCommandLine(options.CommandLine, L"default.txt");
  // Split at single spaces, the words joined again give the line back.
  const std::wstring line = options.CommandLine.Text();
  const auto words = flox::SplitCommandLine(line);
  std::wstring joined;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) joined += L' ';
    joined += words[i];
  }
  FUZZ_CHECK(joined == line);

  const std::wstring pattern = flox::platform::Utf8ToWide(text);
  (void)flox::FormatText(pattern, 96, L"wide", "narrow", 0x1234u);
  return 0;
}
