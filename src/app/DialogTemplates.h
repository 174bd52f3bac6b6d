#pragma once
// The dialog templates of the tool's two windows: the main window (102) and the agreement
// (108). Front ends build their windows from these.
#include "platform/DialogToolkit.h"

namespace flox {

enum ControlId : int {
  IDC_DRIVE_LIST = 1000,
  IDC_SELECT = 1001,
  IDC_SELECTED_FILE = 1002,
  IDC_START = 1003,
  IDC_CLOSE = 1004,
  IDC_RESCAN = 1005,
  IDC_STBI = 1006,
  IDC_DECLINE = 1007,
  IDC_HEADING = 1008,
  IDC_AGREEMENT_TEXT = 1009,
  IDC_ACCEPT = 1010,
};

inline constexpr int IDD_MAIN_WINDOW = 102;
inline constexpr int IDD_AGREEMENT = 108;

// The system-menu command of the About box.
inline constexpr int IDM_ABOUTBOX = 16;

const platform::DialogTemplate& MainWindowTemplate();
const platform::DialogTemplate& AgreementTemplate();

}  // namespace flox
