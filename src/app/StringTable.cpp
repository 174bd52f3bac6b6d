/*
 * Looks up a fixed text by its numeric id with a linear scan of a compile-time table and hands the
 * caller a copy of its own.
 */
#include "app/StringTable.h"

#include <array>
#include <string_view>

namespace flox {
namespace {

struct StringEntry {
  int id;
  std::wstring_view text;
};

// The %d places come back unfilled: a caller formats the text with as many integers, successes
// before failures where both stand.
constexpr std::array kStrings {
    StringEntry {IDS_ABOUTBOX, L"&About FLOX_Windows..."},
    StringEntry {IDS_RESTART_QUESTION,
                 L"The drive will not work properly until the system rebooting. Please press OK if "
                 L"you want to reboot the system, but press Cancel if you want later."},
    StringEntry {IDS_DONE_FAIL, L"Done firmware update : Fail(%d)."},
    StringEntry {IDS_DONE_SUCCESS, L"Done firmware update : Success(%d)."},
    StringEntry {IDS_DONE_SUCCESS_FAIL, L"Done firmware update : Success(%d), Fail(%d)."},
    StringEntry {IDS_TITLE, L"Varnex SATA Field Update Tool for Norda"},
    StringEntry {IDS_VERSION, L"V1.0.4"},
};

}  // namespace

std::wstring LoadResourceString(int id) {
  for (const StringEntry& entry : kStrings) {
    if (entry.id == id) return std::wstring(entry.text);
  }
  return {};
}

}  // namespace flox
