#pragma once
// Rules of the update run that stand apart from the window (the run itself is
// CFLOX_WindowsDlg::RunUpdate).
#include <string_view>

namespace flox {

// A model-table row's PPID revision is written unless it is empty or "0".
bool IsPpidRevisionToWrite(std::wstring_view revision);

}  // namespace flox
