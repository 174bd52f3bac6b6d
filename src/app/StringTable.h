#pragma once
// The program's string table: the texts the windows load by number.
#include <string>

namespace flox {

enum StringId : int {
  IDS_ABOUTBOX = 101,           // the About item of the system menu
  IDS_RESTART_QUESTION = 102,   // the restart question of a run with successes
  IDS_DONE_FAIL = 103,          // "%d" failures
  IDS_DONE_SUCCESS = 104,       // "%d" successes
  IDS_DONE_SUCCESS_FAIL = 105,  // "%d" successes, "%d" failures
  IDS_TITLE = 106,
  IDS_VERSION = 107,
};

// The text of a string id; empty for an id the table does not hold.
std::wstring LoadResourceString(int id);

}  // namespace flox
