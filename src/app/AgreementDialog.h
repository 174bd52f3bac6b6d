#pragma once
// The agreement dialog: the end-user licence agreement with ACCEPT and DECLINE, shown
// before an interactive user may work with the main window. ACCEPT (or Esc) closes it;
// DECLINE ends the application at once, before any drive is touched.
#include "platform/DialogToolkit.h"

namespace flox {

inline constexpr platform::FontSpec kHeadingFont {30, 1000};
inline constexpr platform::FontSpec kAgreementTextFont {15, 0};

// At most 800 x 700 pixels, never larger than the work area, centred on the screen.
platform::Rect AgreementWindowBounds(platform::Size workArea, platform::Size screen);

struct AgreementLayout {
  platform::Rect heading;
  platform::Rect text;
  platform::Rect accept;
  platform::Rect decline;
};

// Where the controls go in a client area of this size.
AgreementLayout LayoutAgreement(int clientWidth, int clientHeight);

class CDiagLicense : public platform::IAgreementEvents {
 public:
  explicit CDiagLicense(platform::IDialogToolkit& toolkit) : toolkit_(toolkit) {}

  // Shows the dialog and returns when it has closed.
  void DoModal();

  const platform::DialogTemplate& Template() const override;
  void OnInitDialog(platform::IDialogWindow& window) override;
  void OnSize(int clientWidth, int clientHeight) override;
  void OnCommand(int controlId) override;
  bool PreTranslateKey(const platform::KeyEvent& key) override;
  void OnDestroy() override;

  void OnAccept();
  void OnDecline();

 private:
  platform::IDialogToolkit& toolkit_;
  platform::IDialogWindow* window_ = nullptr;
};

}  // namespace flox
