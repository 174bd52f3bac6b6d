/*
 * Sizes, fills and answers the licence dialog. DoModal hands this object to the toolkit, whose
 * events then drive it: OnInitDialog keeps the window pointer, OnSize lays the controls out again,
 * and OnDestroy drops the pointer. Accepting closes this window alone, while declining asks the
 * toolkit to quit.
 */
#include "app/AgreementDialog.h"

#include <algorithm>

#include "app/AgreementText.h"
#include "app/DialogTemplates.h"

namespace flox {

// The size is limited by the work area but the centre is the screen's: a 1024 x 560 work area on a
// 1024 x 600 screen gives height 560, top 300 - 280 = 20 and bottom 580.
platform::Rect AgreementWindowBounds(platform::Size workArea, platform::Size screen) {
  const int width = std::min(800, workArea.width);
  const int height = std::min(700, workArea.height);
  const int left = screen.width / 2 - width / 2;
  const int top = screen.height / 2 - height / 2;
  return {left, top, left + width, top + height};
}

AgreementLayout LayoutAgreement(int w, int h) {
  auto at = [](int left, int top, int width, int height) {
    return platform::Rect {left, top, left + width, top + height};
  };
  // The buttons stand 20 pixels apart around the middle: at width 800 they span 330 to 390 and 410
  // to 470. The text ends at h - 70, ten pixels above them.
  return {at(0, 0, w, 30), at(0, 30, w, h - 100), at(w / 2 - 70, h - 60, 60, 30), at(w / 2 + 10, h - 60, 60, 30)};
}

void CDiagLicense::DoModal() { toolkit_.RunAgreement(*this); }

const platform::DialogTemplate& CDiagLicense::Template() const { return AgreementTemplate(); }

void CDiagLicense::OnInitDialog(platform::IDialogWindow& window) {
  // Kept before the window is moved, since OnSize does nothing while the pointer is null.
  window_ = &window;
  window.SetControlText(IDC_HEADING, kAgreementHeading);
  window.SetControlText(IDC_AGREEMENT_TEXT, AgreementText());
  window.SetControlFont(IDC_HEADING, kHeadingFont);
  window.MoveWindow(AgreementWindowBounds(toolkit_.WorkArea(), toolkit_.ScreenSize()));
  window.SetControlFont(IDC_AGREEMENT_TEXT, kAgreementTextFont);
}

void CDiagLicense::OnSize(int clientWidth, int clientHeight) {
  if (window_ == nullptr) return;
  const AgreementLayout layout = LayoutAgreement(clientWidth, clientHeight);
  window_->MoveControl(IDC_HEADING, layout.heading);
  window_->MoveControl(IDC_AGREEMENT_TEXT, layout.text);
  window_->MoveControl(IDC_ACCEPT, layout.accept);
  window_->MoveControl(IDC_DECLINE, layout.decline);
  window_->Invalidate();
}

void CDiagLicense::OnCommand(int controlId) {
  switch (controlId) {
    case IDC_ACCEPT:
    case platform::kIdCancel:  // Esc has the effect of ACCEPT
      OnAccept();
      break;
    case IDC_DECLINE: OnDecline(); break;
    default: break;
  }
}

bool CDiagLicense::PreTranslateKey(const platform::KeyEvent& key) {
  // Alt+F4 would close the dialog without an answer.
  return key.system && key.key == platform::Key::F4;
}

void CDiagLicense::OnDestroy() { window_ = nullptr; }

void CDiagLicense::OnAccept() {
  if (window_ != nullptr) window_->RequestClose();
}

void CDiagLicense::OnDecline() { toolkit_.RequestQuit(); }

}  // namespace flox
