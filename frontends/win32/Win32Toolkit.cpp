/*
 * Carries out the program's dialog requests with modal Win32 calls: two windows, message boxes,
 * the about box and the file picker. Each Run method builds its window on the stack and publishes
 * a pointer to it while the window runs. Owner and RequestQuit reach the open windows through
 * these pointers; null means that window is not running. A watcher, when set, is asked before a
 * message box appears.
 */
#include "win32/Win32Toolkit.h"

#include <commdlg.h>

#include <vector>

#include "win32/DialogWindow.h"

namespace flox::win32 {

namespace {

// Message boxes carry the application's name.
constexpr wchar_t kApplicationName[] = L"FLOX_Windows";
constexpr int kAboutDialog = 100;
constexpr int kAboutText = 1101;

// The text pointer arrives in lParam only with WM_INITDIALOG, so it is put into the control there
// and not kept.
INT_PTR CALLBACK AboutProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: ::SetDlgItemTextW(window, kAboutText, reinterpret_cast<const wchar_t*>(lParam)); return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) ::EndDialog(window, LOWORD(wParam));
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

Win32Toolkit::Win32Toolkit() = default;

void Win32Toolkit::RunMainWindow(platform::IMainWindowEvents& events) {
  MainWindow window(*this, events);
  mainWindow_ = &window;
  window.RunModal(nullptr);
  mainWindow_ = nullptr;
}

void Win32Toolkit::RunAgreement(platform::IAgreementEvents& events) {
  AgreementWindow window(*this, events);
  agreement_ = &window;
  window.RunModal(mainWindow_ != nullptr ? mainWindow_->Window() : nullptr);
  agreement_ = nullptr;
}

platform::MessageBoxAnswer Win32Toolkit::ShowMessageBox(const platform::MessageBoxRequest& request) {
  if (watcher_ != nullptr) {
    // An empty answer from the watcher falls through to the real box.
    if (const auto answer = watcher_->MessageBoxShown(request)) return *answer;
  }
  std::wstring text = request.text;
  if (!request.note.empty()) text += L"\n\n" + request.note;
  const UINT buttons = request.buttons == platform::MessageBoxButtons::OkCancel ? MB_OKCANCEL : MB_OK;
  const int answer = ::MessageBoxW(Owner(), text.c_str(), kApplicationName, buttons);
  return answer == IDCANCEL ? platform::MessageBoxAnswer::Cancel : platform::MessageBoxAnswer::Ok;
}

void Win32Toolkit::ShowAbout(std::wstring_view text) {
  // A view need not end in a NUL, which SetDlgItemTextW relies on. The copy lives long enough
  // because DialogBoxParamW returns only once the dialog has ended.
  const std::wstring copy(text);
  ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAboutDialog), Owner(), &AboutProcedure,
                    reinterpret_cast<LPARAM>(copy.c_str()));
}

std::optional<std::wstring> Win32Toolkit::ChooseFileToOpen(std::wstring_view title, std::wstring_view filter) {
  // The filter is written as "Name|patterns|...|"; the dialog wants NULs between the parts
  // and two at the end.
  std::wstring filters(filter);
  for (wchar_t& c : filters) {
    if (c == L'|') c = L'\0';
  }
  filters.push_back(L'\0');
  filters.push_back(L'\0');
  const std::wstring caption(title);
  // The dialog reads this buffer as the initial file name, so it must start with a NUL.
  std::vector<wchar_t> path(32768, L'\0');
  OPENFILENAMEW request {};
  request.lStructSize = sizeof request;
  request.hwndOwner = Owner();
  request.lpstrFilter = filters.c_str();
  request.lpstrFile = path.data();
  request.nMaxFile = static_cast<DWORD>(path.size());
  request.lpstrTitle = caption.c_str();
  request.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
  // Cancelling and a failed dialog give the same empty result.
  if (!::GetOpenFileNameW(&request)) return std::nullopt;
  return std::wstring(path.data());
}

void Win32Toolkit::RequestQuit() {
  quitRequested_ = true;
  // The agreement goes first because the main window, when there is one, is its owner.
  if (agreement_ != nullptr) agreement_->EndModal();
  if (mainWindow_ != nullptr) mainWindow_->EndModal();
}

platform::Size Win32Toolkit::WorkArea() const {
  RECT area {};
  if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return ScreenSize();
  return {area.right - area.left, area.bottom - area.top};
}

platform::Size Win32Toolkit::ScreenSize() const {
  return {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

HWND Win32Toolkit::Owner() const {
  // The agreement is tried first because it lies over the main window, and MessageBoxW disables
  // only the owner it is given.
  if (agreement_ != nullptr && agreement_->Window() != nullptr && ::IsWindowVisible(agreement_->Window())) {
    return agreement_->Window();
  }
  if (mainWindow_ != nullptr && mainWindow_->Window() != nullptr && ::IsWindowVisible(mainWindow_->Window())) {
    return mainWindow_->Window();
  }
  return nullptr;
}

}  // namespace flox::win32
