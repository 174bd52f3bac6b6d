#include "app/DialogTemplates.h"

#include <array>

namespace flox {
namespace {

using platform::ControlKind;
using platform::ControlTemplate;

// Positions in dialog units. Select, its file box and STBI exist but are never shown.
constexpr std::array kMainWindowControls {
    ControlTemplate {IDC_DRIVE_LIST, ControlKind::ListView, L"", 7, 52, 541, 110},
    ControlTemplate {IDC_SELECT, ControlKind::PushButton, L"Select", 7, 164, 48, 18, false},
    ControlTemplate {IDC_SELECTED_FILE, ControlKind::EditBox, L"", 58, 164, 63, 18, false, true},
    ControlTemplate {IDC_START, ControlKind::PushButton, L"Start", 378, 164, 82, 18},
    ControlTemplate {IDC_CLOSE, ControlKind::PushButton, L"Close", 464, 164, 82, 18},
    ControlTemplate {IDC_RESCAN, ControlKind::PushButton, L"Rescan", 296, 164, 78, 18},
    ControlTemplate {IDC_STBI, ControlKind::PushButton, L"STBI", 464, 7, 82, 18, false},
};

// The agreement's controls are placed by its size handler; these are starting positions.
constexpr std::array kAgreementControls {
    ControlTemplate {IDC_ACCEPT, ControlKind::DefaultPushButton, L"ACCEPT", 84, 150, 50, 14},
    ControlTemplate {IDC_DECLINE, ControlKind::PushButton, L"DECLINE", 174, 150, 50, 14},
    ControlTemplate {IDC_HEADING, ControlKind::StaticText, L"", 0, 0, 309, 20},
    ControlTemplate {IDC_AGREEMENT_TEXT, ControlKind::EditBox, L"", 0, 20, 309, 120, true, true, true},
};

}  // namespace

const platform::DialogTemplate& MainWindowTemplate() {
  // The caption is replaced at start-up.
  static const platform::DialogTemplate kTemplate {
      IDD_MAIN_WINDOW, L"FLOX_Windows", 555, 191, L"MS Shell Dlg", 8, true, kMainWindowControls};
  return kTemplate;
}

const platform::DialogTemplate& AgreementTemplate() {
  static const platform::DialogTemplate kTemplate {IDD_AGREEMENT, L"License Agreement", 309, 176, L"MS Shell Dlg", 8,
                                                   false,         kAgreementControls};
  return kTemplate;
}

}  // namespace flox
