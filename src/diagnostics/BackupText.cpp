#include "diagnostics/BackupText.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <utility>

#include "diagnostics/CsvField.h"

namespace flox::diagnostics {
namespace {

constexpr std::size_t kSerialNumberBytes = 20;
constexpr std::size_t kModelNameBytes = 40;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The text split into lines, each without its line end (LF or CR LF).
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t comma = line.find(',');
    fields.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

// One reading in progress: the first fault found ends it.
class Reader {
 public:
  explicit Reader(std::string_view text) : lines_(Lines(text)) {}

  BackupReading Read() {
    bool anything = false;
    for (index_ = 0; index_ < lines_.size() && ok(); ++index_) {
      const std::string_view line = lines_[index_];
      if (line.find_first_not_of(" \t") != std::string_view::npos) anything = true;
      const std::size_t comma = line.find(',');
      const std::string_view kind = line.substr(0, comma);
      const std::string_view rest = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
      if (SameIgnoringCase(kind, "PhyDiskNum")) {
        DriveNumber(comma, rest);
      } else if (SameIgnoringCase(kind, "ModelName")) {
        Text(comma, rest, "the model name", kModelNameBytes, model_, backup_.ModelName);
      } else if (SameIgnoringCase(kind, "SerialNumber")) {
        Text(comma, rest, "the serial number", kSerialNumberBytes, serial_, backup_.SerialNumber);
      } else if (SameIgnoringCase(kind, "EraseCounts")) {
        EraseCounts(comma, rest);
      } else if (SameIgnoringCase(kind, "EC")) {
        Fail(BackupFault::Malformed, "an erase count outside the list that EraseCounts announces");
      }
    }
    if (ok() && !anything) fault_ = BackupFault::Empty, detail_ = "the file is empty";
    if (ok()) RequireEveryKind();
    BackupReading reading;
    reading.Fault = fault_;
    reading.Detail = detail_;
    reading.Line = line_;
    if (ok()) reading.Backup = std::move(backup_);
    return reading;
  }

 private:
  bool ok() const { return fault_ == BackupFault::None; }

  void Fail(BackupFault fault, std::string_view what) {
    fault_ = fault;
    line_ = std::string(lines_[index_]);
    detail_ = "line " + std::to_string(index_ + 1) + ": " + std::string(what) + " (" + Shown(line_) + ")";
  }

  // A line as the user may see it: control bytes (a NUL among them) written as \xNN.
  static std::string Shown(std::string_view line) {
    std::string shown;
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x20 && byte != 0x7F) {
        shown += c;
        continue;
      }
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    }
    return shown;
  }

  // A plain decimal number no larger than limit; a fault naming what it is otherwise.
  bool Number(std::string_view text, std::uint64_t limit, std::string_view what, std::uint64_t& value) {
    if (text.empty()) return Fail(BackupFault::Malformed, std::string(what) + " is missing"), false;
    if (text.front() == '-' && text.size() > 1 &&
        text.substr(1).find_first_not_of("0123456789") == std::string_view::npos) {
      return Fail(BackupFault::Malformed, std::string(what) + " is negative"), false;
    }
    if (text.find_first_not_of("0123456789") != std::string_view::npos) {
      return Fail(BackupFault::Malformed, std::string(what) + " is not a number"), false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > limit) {
      return Fail(BackupFault::Malformed, std::string(what) + " is larger than its field"), false;
    }
    return true;
  }

  bool Once(bool& seen, std::string_view what) {
    if (seen) return Fail(BackupFault::Malformed, std::string(what) + " appears twice"), false;
    seen = true;
    return true;
  }

  void DriveNumber(std::size_t comma, std::string_view rest) {
    std::uint64_t number = 0;
    if (!Once(driveNumber_, "the drive number")) return;
    if (comma == std::string_view::npos) return Fail(BackupFault::Malformed, "the drive number is missing");
    if (Number(rest, std::numeric_limits<std::int32_t>::max(), "the drive number", number)) {
      backup_.DriveNumber = static_cast<std::int32_t>(number);
    }
  }

  void Text(std::size_t comma, std::string_view rest, std::string_view what, std::size_t limit, bool& seen,
            std::string& into) {
    if (!Once(seen, what)) return;
    if (comma == std::string_view::npos) return Fail(BackupFault::Malformed, std::string(what) + " is missing");
    std::string text(rest);
    if (rest.starts_with('"')) {
      std::string problem;
      const std::optional<std::string> unquoted = UnquoteField(rest, problem);
      if (!unquoted) return Fail(BackupFault::Malformed, std::string(what) + " " + problem);
      text = *unquoted;
    }
    if (text.size() > limit) {
      return Fail(BackupFault::Malformed,
                  std::string(what) + " is longer than its field (" + std::to_string(limit) + " bytes)");
    }
    if (const std::string problem = StoredDifferently(text); !problem.empty()) {
      return Fail(BackupFault::Malformed, std::string(what) + ' ' + problem);
    }
    into = std::move(text);
  }

  // Why the drive would not keep the text as it is (empty when it would): IDENTIFY holds
  // printable ASCII padded with blanks, so blanks at either end are lost, and anything else
  // comes back changed or cut.
  static std::string StoredDifferently(std::string_view text) {
    if (text.empty()) return {};
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte == 0) return "holds a NUL byte at position " + std::to_string(i + 1) + ", which ends it on the drive";
      if (byte < 0x20 || byte > 0x7E) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", byte);
        return "holds byte " + std::string(hex) + " at position " + std::to_string(i + 1) +
               ", which is not printable ASCII and would not be stored as it is";
      }
    }
    if (text.find_first_not_of(' ') == std::string_view::npos)
      return "is only blanks, which the drive would store as none";
    if (text.front() == ' ' || text.back() == ' ') {
      return "begins or ends with a blank, which the drive would not give back";
    }
    return {};
  }

  // The backup writes every kind; a file without one was cut short or made by hand, and
  // writing the rest would give the drive half an identity or no erase counts.
  void RequireEveryKind() {
    const std::pair<bool, const char*> kinds[] = {
        {driveNumber_, "PhyDiskNum"}, {model_, "ModelName"}, {serial_, "SerialNumber"}, {eraseCounts_, "EraseCounts"}};
    for (const auto& [seen, kind] : kinds) {
      if (seen) continue;
      index_ = lines_.size() - 1;
      while (index_ > 0 && lines_[index_].find_first_not_of(" \t") == std::string_view::npos) --index_;
      return Fail(BackupFault::Malformed,
                  "the file ends here, without the " + std::string(kind) + " line that every backup holds");
    }
  }

  void EraseCounts(std::size_t comma, std::string_view rest) {
    if (!Once(eraseCounts_, "the erase count list")) return;
    std::uint64_t count = 0;
    if (comma == std::string_view::npos) return Fail(BackupFault::Malformed, "the number of erase counts is missing");
    if (!Number(rest, std::numeric_limits<std::uint32_t>::max(), "the number of erase counts", count)) return;
    std::vector<std::uint32_t> counts;
    for (std::uint64_t block = 0; block < count; ++block) {
      if (index_ + 1 >= lines_.size()) {
        return Fail(BackupFault::Malformed, "the file ends after " + std::to_string(block) + " of the " +
                                                std::to_string(count) + " erase counts it announces");
      }
      ++index_;
      const std::vector<std::string_view> fields = Fields(lines_[index_]);
      if (!SameIgnoringCase(fields[0], "EC")) {
        return Fail(BackupFault::ItemType, "a line that is no erase count inside the erase counts");
      }
      const std::string what = "the erase count of block " + std::to_string(block);
      if (fields.size() != 3) return Fail(BackupFault::Malformed, what + " is not \"EC,block,count\"");
      std::uint64_t number = 0;
      std::uint64_t value = 0;
      if (!Number(fields[1], std::numeric_limits<std::uint32_t>::max(), "its block number", number)) return;
      // The blocks are listed in order: a number out of place (one that wrapped, or a
      // line lost in between) would put every later count on the wrong block.
      if (number != block) return Fail(BackupFault::Malformed, what + " is listed as block " + std::to_string(number));
      if (!Number(fields[2], std::numeric_limits<std::uint32_t>::max(), what, value)) return;
      counts.push_back(static_cast<std::uint32_t>(value));
    }
    backup_.EraseCounts = std::move(counts);
  }

  std::vector<std::string_view> lines_;
  std::size_t index_ = 0;
  DiskBackup backup_;
  BackupFault fault_ = BackupFault::None;
  std::string detail_;
  std::string line_;
  bool driveNumber_ = false, model_ = false, serial_ = false, eraseCounts_ = false;
};

}  // namespace

BackupReading ParseDiskBackup(std::string_view text) { return Reader(text).Read(); }

BackupFault MissingIdentity(const DiskBackup& backup) {
  if (backup.SerialNumber.empty()) return BackupFault::SerialEmpty;
  if (backup.ModelName.empty()) return BackupFault::ModelEmpty;
  return BackupFault::None;
}

}  // namespace flox::diagnostics
