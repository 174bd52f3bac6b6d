/*
 * Turns text from a small file and from environment variables into numbers stored through the
 * caller's pointers. The file is applied first and the environment second, so the later write is
 * what gives the environment precedence. Both sources pass through the same trimming and parsing,
 * and text that fails to parse leaves its target alone. A malformed variable therefore leaves the
 * file's number in force, or the default when the file gave none.
 */
#include "disk/VendorSettingsFile.h"

#include <cstdlib>
#include <optional>
#include <sstream>

#include "log/LogFile.h"
#include "platform/BoundedFileRead.h"
#include "platform/FileSystem.h"

namespace flox {
namespace {

// A settings file holds a few lines; anything larger is not one.
constexpr std::uint64_t kMaxSettingsFileBytes = 64 * 1024;

// Carriage return is in the set because getline splits at the newline only and can leave one at
// the end of a line.
std::string Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r") - first + 1));
}

// Accepts digits only, so a sign, an inner space or a bare "0x" gives no value, and a leading zero
// does not mean octal. "0x1F" becomes 1 * 16 + 15 = 31, while "010" is ten.
std::optional<std::uint32_t> Number(std::string_view text, int bits) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string_view digits = hex ? text.substr(2) : text;
  // The shift is done in 64 bits so that a 32-bit group yields 0xFFFFFFFF; shifting a 32-bit one
  // by 32 would be undefined.
  const std::uint64_t largest = (std::uint64_t {1} << bits) - 1;
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    if (value > largest) return std::nullopt;  // also keeps the sum from wrapping
  }
  return static_cast<std::uint32_t>(value);
}

void Take(const std::string& text, std::string_view name, const VendorSettingGroup& group, std::uint32_t& setting) {
  if (const auto value = Number(text, group.bits)) {
    setting = *value;
  } else {
    WriteLog(L"[WARNING] %S setting %S is not a %d-bit number; it is ignored", std::string(group.label),
             std::string(name), group.bits);
  }
}

}  // namespace

void LoadVendorSettings(const std::wstring& configurationFile, const char* (*getEnvironment)(const char*),
                        const VendorSettingGroup& group, std::span<const VendorSetting> settings) {
  std::vector<std::uint8_t> bytes;
  const platform::BoundedReadResult read = platform::ReadFileOfAtMost(configurationFile, kMaxSettingsFileBytes, bytes);
  // No file is the usual case; one that is there but cannot be taken is worth a line.
  if (read == platform::BoundedReadResult::NotAFile || read == platform::BoundedReadResult::TooLarge) {
    WriteLog(L"[WARNING] %s %s; its settings are ignored", configurationFile,
             platform::BoundedReadProblem(read, kMaxSettingsFileBytes));
  }
  if (read == platform::BoundedReadResult::Read) {
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(lines, line);) {
      // Without a '#', find gives npos and substr keeps the whole line.
      line = line.substr(0, line.find('#'));
      const std::size_t equals = line.find('=');
      // Blank and comment-only lines end here, without a warning.
      if (equals == std::string::npos) continue;
      const std::string name = Trim(std::string_view(line).substr(0, equals));
      const std::string value = Trim(std::string_view(line).substr(equals + 1));
      for (const VendorSetting& setting : settings) {
        // Names must match exactly, letter case included. A name on several lines takes its last
        // valid value, and an unknown name is passed over without a log line.
        if (name == setting.fileName) Take(value, setting.fileName, group, *setting.value);
      }
    }
  }
  if (getEnvironment == nullptr) return;
  for (const VendorSetting& setting : settings) {
    // A variable that is set but empty still reaches Take, which warns and keeps the value the
    // file left.
    if (const char* value = getEnvironment(setting.variable))
      Take(Trim(value), setting.variable, group, *setting.value);
  }
}

std::wstring VendorSettingsFilePath() {
  std::wstring file = GetModuleDirectory();
  file += platform::kPathSeparator;
  file += kVendorSettingsFileName;
  return file;
}

const char* ProcessEnvironment(const char* name) { return std::getenv(name); }

}  // namespace flox
