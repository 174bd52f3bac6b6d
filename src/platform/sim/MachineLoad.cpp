// Reading a machine file: every field is checked for type and range, and the first fault
// ends the reading with a message that names its place, such as
// "drives[2].identify.patches[0].offset: must be an integer from 0 to 511".
#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/MachineFields.h"
#include "platform/sim/MachineSections.h"

namespace flox::platform::sim {
using namespace machine_fields;
namespace {

// Far deeper than any machine description goes (eight levels), and shallow enough that no
// step of loading or saving can run out of stack on a file built to be deep.
constexpr int kMaxNesting = 64;

template <typename ReadOne>
void ReadList(const Json& root, std::string_view key, MachineParts& parts, ReadOne readOne) {
  const Json* list = Find(root, key);
  if (list == nullptr) return;
  const std::string place(key);
  for (std::size_t i = 0; i < RequireArray(*list, place).size(); ++i) readOne((*list)[i], Element(place, i), parts);
}

MachineParts ReadMachine(const Json& root) {
  CheckKeys(root, "", {"comment", "captured_from", "drives", "scsi_ports", "volumes", "wmi", "battery"});
  MachineParts parts;
  if (const Json* origin = Find(root, "captured_from")) {
    if (AsString(*origin, "captured_from") != "linux") Fault("captured_from", "must be \"linux\"");
    parts.capturedFromLinux = true;
  }
  ReadList(root, "drives", parts, ReadPhysicalDrive);
  ReadList(root, "scsi_ports", parts, ReadPort);
  ReadList(root, "volumes", parts, ReadVolume);
  if (const Json* wmi = Find(root, "wmi")) {
    CheckKeys(*wmi, "wmi", {"fails", "comment"});
    parts.wmiFails = Boolean(*wmi, "wmi", "fails", false);
  }
  if (const Json* battery = Find(root, "battery")) {
    CheckKeys(*battery, "battery", {"percent", "comment"});
    parts.batteryPercent = static_cast<int>(RequiredInteger(*battery, "battery", "percent", 0, 100));
  }
  std::stable_sort(parts.volumes.begin(), parts.volumes.end(),
                   [](const SimVolume& a, const SimVolume& b) { return a.letter < b.letter; });
  for (std::size_t i = 1; i < parts.volumes.size(); ++i) {
    if (parts.volumes[i].letter == parts.volumes[i - 1].letter) {
      Fault("volumes", std::string("drive letter ") + static_cast<char>(parts.volumes[i].letter) + " is used twice");
    }
  }
  return parts;
}

// The parser reads the text through this iterator, which notes how far it has got, so that
// a fault the parser's callback finds can name its line and column.
class NotingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  NotingIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
  reference operator*() const { return *at_; }
  NotingIterator& operator++() {
    *furthest_ = ++at_;
    return *this;
  }
  NotingIterator operator++(int) {
    NotingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const NotingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  const char** furthest_;
};

// "line 3, column 17" for the character just before end, counted as the JSON parser counts.
std::string LineAndColumn(std::string_view text, std::size_t end) {
  const std::string_view read = text.substr(0, end);
  const std::size_t lineStart = read.rfind('\n') == std::string_view::npos ? 0 : read.rfind('\n') + 1;
  return "line " + std::to_string(std::count(read.begin(), read.end(), '\n') + 1) + ", column " +
         std::to_string(end - lineStart);
}

}  // namespace

Json ParseMachineText(std::string_view text) {
  // The parser would stop at a NUL and take what came before it for the whole file, and a
  // save would then drop the rest without a word.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    Fault(LineAndColumn(text, nul + 1), "a NUL byte; a machine file is text, and nothing after it would be read");
  }
  const char* furthest = text.data();
  // The keys of every object still open, innermost last: a key given twice would leave
  // one of its values unread, and which one depends on the parser.
  std::vector<std::set<std::string>> openObjects;
  // The parser builds the document without recursion, but copying and printing a value
  // recurse: the nesting is held down while the document is still being built.
  const auto check = [&](int depth, Json::parse_event_t event, Json& parsed) {
    const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (opens && depth >= kMaxNesting) {
      Fault(LineAndColumn(text, static_cast<std::size_t>(furthest - text.data())),
            "arrays and objects nest more than " + std::to_string(kMaxNesting) + " levels deep");
    }
    if (event == Json::parse_event_t::object_start) openObjects.emplace_back();
    if (event == Json::parse_event_t::object_end && !openObjects.empty()) openObjects.pop_back();
    if (event == Json::parse_event_t::key && !openObjects.empty() &&
        !openObjects.back().insert(parsed.get<std::string>()).second) {
      Fault(LineAndColumn(text, static_cast<std::size_t>(furthest - text.data())),
            "the key \"" + parsed.get<std::string>() + "\" is given twice in one object");
    }
    return true;
  };
  return Json::parse(NotingIterator(text.data(), &furthest), NotingIterator(text.data() + text.size(), &furthest),
                     check);
}

std::optional<MachineParts> ParseMachine(std::string_view text, std::string& error) {
  try {
    return ReadMachine(ParseMachineText(text));
  } catch (const MachineFileError& fault) {
    error = fault.message;
  } catch (const nlohmann::json::parse_error& fault) {
    error = std::string("not valid JSON: ") + fault.what();
  } catch (const std::exception& fault) {
    error = fault.what();
  }
  return std::nullopt;
}

}  // namespace flox::platform::sim
