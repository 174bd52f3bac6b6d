/*
 * Shows dialogs as Win32 windows made from resource templates and turns their messages into calls
 * on the event objects. RunModal creates the window, runs a message loop of its own until EndModal
 * or a quit request, then reports OnDestroy and destroys the window. Messages arrive in the static
 * Procedure, which finds its object through DWLP_USER and calls HandleMessage; the main and
 * agreement windows take their own messages there and leave the rest to the base class. The main
 * window also owns the list control and the icons, and paints the banner.
 */
#include "win32/DialogWindow.h"

#include <commctrl.h>

#include <cstdlib>

#include "platform/ParagraphText.h"
#include "win32/Win32Toolkit.h"

namespace flox::win32 {

namespace {

constexpr int kIconId = 128;
// The bitmaps are looked up by these ids in the program's own resources; DrawBitmap passes over
// one that cannot be loaded.
constexpr int kBannerBand = 130;    // stretched over the client width
constexpr int kBannerEmblem = 131;  // at the left edge
constexpr int kBannerTitle = 132;   // 10 pixels from the right edge
constexpr int kBannerTitleMargin = 10;

// A key without a name here still reaches the events, as Other.
platform::Key KeyOf(WPARAM virtualKey) {
  switch (virtualKey) {
    case VK_RETURN: return platform::Key::Enter;
    case VK_ESCAPE: return platform::Key::Escape;
    case VK_F4: return platform::Key::F4;
    default: return platform::Key::Other;
  }
}

// A 32-bit bitmap carries its transparency in the fourth byte of each pixel; AlphaBlend
// wants the colours multiplied by it.
void PremultiplyAlpha(const BITMAP& info) {
  auto* pixel = static_cast<BYTE*>(info.bmBits);
  // The height is negative in a top-down bitmap, hence the absolute value. Stepping by 4 bytes
  // needs 32-bit pixels, which DrawBitmap checks before it calls.
  for (LONG count = info.bmWidth * std::abs(info.bmHeight); count > 0; --count, pixel += 4) {
    // A colour of 200 with transparency 128 becomes 200 * 128 / 255 = 100. The product is an int,
    // so it does not overflow the byte.
    for (int channel = 0; channel < 3; ++channel) pixel[channel] = static_cast<BYTE>(pixel[channel] * pixel[3] / 255);
  }
}

// Draws bitmap id at x (a negative x puts its right edge at -x), stretched to width when
// width is positive. The emblem and the title have transparent parts through which the
// band shows, as the artwork is drawn; the band itself is opaque.
void DrawBitmap(HDC target, HDC memory, int id, int x, int width) {
  // LR_CREATEDIBSECTION makes the pixels reachable through bmBits, which PremultiplyAlpha needs.
  // Each call loads a fresh copy, so the colours are not multiplied twice.
  HBITMAP bitmap = static_cast<HBITMAP>(
      ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (bitmap == nullptr) return;
  BITMAP info {};
  ::GetObjectW(bitmap, sizeof info, &info);
  const bool transparent = info.bmBitsPixel == 32 && info.bmBits != nullptr;
  if (transparent) PremultiplyAlpha(info);
  // The previous bitmap is kept and put back at the end, because a bitmap still selected into a
  // device context cannot be deleted.
  HGDIOBJ previous = ::SelectObject(memory, bitmap);
  const int drawnWidth = width > 0 ? width : info.bmWidth;
  // For x = -790 and a bitmap 200 wide, the left edge is 790 - 200 = 590. This uses the bitmap's
  // own width, so a negative x goes with a width of 0.
  const int drawnX = x >= 0 ? x : -x - info.bmWidth;
  if (transparent) {
    // The constant 255 adds no transparency of its own; what counts is the value in each pixel.
    const BLENDFUNCTION blend {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::AlphaBlend(target, drawnX, 0, drawnWidth, info.bmHeight, memory, 0, 0, info.bmWidth, info.bmHeight, blend);
  } else {
    ::StretchBlt(target, drawnX, 0, drawnWidth, info.bmHeight, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  }
  ::SelectObject(memory, previous);
  ::DeleteObject(bitmap);
}

}  // namespace

template <class Interface>
DialogWindow<Interface>::DialogWindow(Win32Toolkit& toolkit, platform::IDialogEvents& events)
    : toolkit_(toolkit), events_(events) {}

template <class Interface>
DialogWindow<Interface>::~DialogWindow() {
  // RunModal clears window_ when it finishes, so this acts only when it was left early, by an
  // exception for example.
  if (window_ != nullptr) ::DestroyWindow(window_);
  // A control does not own the font it is sent, so the fonts are deleted here, after the window
  // that used them.
  for (const auto& [id, font] : fonts_) ::DeleteObject(font);
}

template <class Interface>
void DialogWindow<Interface>::RunModal(HWND owner) {
  // WM_INITDIALOG is handled inside this call, so OnInitDialog has already run when it returns and
  // may already have asked to close.
  window_ = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(events_.Template().id), owner,
                                 &DialogWindow::Procedure, reinterpret_cast<LPARAM>(this));
  if (window_ == nullptr) return;
  // Remembered so that an owner which was disabled before this dialog stays disabled after it.
  const bool ownerWasEnabled = owner != nullptr && ::IsWindowEnabled(owner);
  if (!closing_ && !toolkit_.QuitRequested()) {
    if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
    if (MayShow()) {
      ::ShowWindow(window_, SW_SHOW);
      ::UpdateWindow(window_);
    }
    // Called even when MayShow keeps the window hidden.
    OnShown();
    MSG message {};
    while (!closing_ && !toolkit_.QuitRequested()) {
      // The null handle fetches messages for all windows of this thread, so a disabled owner goes
      // on painting.
      const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
      if (got == 0) {
        // A WM_QUIT belongs to whoever runs the outermost loop; leave it for them.
        ::PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      if (got < 0) break;
      // Must come before IsDialogMessageW, which would itself turn Enter and Esc into button
      // commands.
      if (FilterKey(message)) continue;
      if (::IsDialogMessageW(window_, &message)) continue;
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    // The owner is enabled before the dialog is destroyed; with it still disabled, Windows could
    // activate another program's window.
    if (ownerWasEnabled) ::EnableWindow(owner, TRUE);
  }
  events_.OnDestroy();
  HWND window = window_;
  // Cleared before the destruction, so the destructor does not destroy the window a second time.
  window_ = nullptr;
  ::DestroyWindow(window);
  if (owner != nullptr) ::SetActiveWindow(owner);
}

template <class Interface>
bool DialogWindow<Interface>::FilterKey(const MSG& message) {
  if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
  // The loop also carries messages of the thread's other windows, and those are let through. The
  // focus is usually on a control, hence the test for a child.
  if (message.hwnd != window_ && !::IsChild(window_, message.hwnd)) return false;
  platform::KeyEvent key;
  key.key = KeyOf(message.wParam);
  // Alt+F4 arrives as WM_SYSKEYDOWN, so it is told from a plain F4 by this flag.
  key.system = message.message == WM_SYSKEYDOWN;
  // True swallows the key: the loop goes on to the next message without dispatching this one.
  return events_.PreTranslateKey(key);
}

template <class Interface>
void DialogWindow<Interface>::EndModal() {
  // Only a flag, so a message handler may call this: the window lives on until the loop in
  // RunModal sees it.
  closing_ = true;
  // Wakes the loop should it be waiting for a message.
  if (window_ != nullptr) ::PostMessageW(window_, WM_NULL, 0, 0);
}

template <class Interface>
void DialogWindow<Interface>::RequestClose() {
  EndModal();
}

template <class Interface>
void DialogWindow<Interface>::SetTitle(std::wstring_view title) {
  ::SetWindowTextW(window_, std::wstring(title).c_str());
}

template <class Interface>
void DialogWindow<Interface>::SetControlText(int controlId, std::wstring_view text) {
  // A multi-line box shows a long text: its paragraphs set apart by an empty line.
  HWND control = ::GetDlgItem(window_, controlId);
  const bool multiLine = control != nullptr && (::GetWindowLongW(control, GWL_STYLE) & ES_MULTILINE) != 0;
  const std::wstring shown = multiLine ? platform::SpacedParagraphs(text, L"\r\n") : std::wstring(text);
  ::SetDlgItemTextW(window_, controlId, shown.c_str());
}

template <class Interface>
void DialogWindow<Interface>::SetControlFont(int controlId, const platform::FontSpec& font) {
  // The dialog's own font with the height and weight asked for.
  LOGFONTW description {};
  HFONT dialogFont = reinterpret_cast<HFONT>(::SendMessageW(window_, WM_GETFONT, 0, 0));
  if (dialogFont == nullptr || ::GetObjectW(dialogFont, sizeof description, &description) == 0) {
    ::wcscpy(description.lfFaceName, L"MS Shell Dlg");
  }
  description.lfHeight = font.height;
  // Zero lets Windows choose a width that suits the new height; the old width would distort the
  // letters.
  description.lfWidth = 0;
  description.lfWeight = font.weight;
  HFONT created = ::CreateFontIndirectW(&description);
  if (created == nullptr) return;
  ::SendDlgItemMessageW(window_, controlId, WM_SETFONT, reinterpret_cast<WPARAM>(created), TRUE);
  // The old font goes only after the control has been given the new one, since a control must not
  // be left with a deleted font.
  if (const auto old = fonts_.find(controlId); old != fonts_.end()) ::DeleteObject(old->second);
  fonts_[controlId] = created;
}

template <class Interface>
void DialogWindow<Interface>::EnableControl(int controlId, bool enabled) {
  ::EnableWindow(::GetDlgItem(window_, controlId), enabled ? TRUE : FALSE);
}

template <class Interface>
void DialogWindow<Interface>::MoveControl(int controlId, const platform::Rect& bounds) {
  ::MoveWindow(::GetDlgItem(window_, controlId), bounds.left, bounds.top, bounds.Width(), bounds.Height(), TRUE);
}

template <class Interface>
void DialogWindow<Interface>::MoveWindow(const platform::Rect& bounds) {
  ::MoveWindow(window_, bounds.left, bounds.top, bounds.Width(), bounds.Height(), TRUE);
}

// The command must be below 0xF000 with its low four bits zero, because WM_SYSCOMMAND is masked
// with 0xFFF0 on the way back: 0x0010 returns unchanged, but 0x0011 would return as 0x0010.
template <class Interface>
void DialogWindow<Interface>::AddSystemMenuItem(int command, std::wstring_view text) {
  // FALSE asks for this window's own copy of the menu, which may be changed without touching other
  // windows.
  HMENU menu = ::GetSystemMenu(window_, FALSE);
  if (menu == nullptr) return;
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(command), std::wstring(text).c_str());
}

template <class Interface>
void DialogWindow<Interface>::Invalidate() {
  ::InvalidateRect(window_, nullptr, TRUE);
}

// RDW_UPDATENOW paints before the call returns, so progress is seen even while a long task keeps
// the message loop from running.
template <class Interface>
void DialogWindow<Interface>::RepaintNow() {
  ::RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

template <class Interface>
bool DialogWindow<Interface>::HandleMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
      // A button's click, a menu item or an accelerator (Esc arrives as IDCANCEL).
      if (HIWORD(wParam) == BN_CLICKED) {
        // BN_CLICKED is 0, the code a menu item also carries, so one test covers both; the low
        // word is the id.
        events_.OnCommand(LOWORD(wParam));
        result = 0;
        return true;
      }
      return false;
    default: return false;
  }
}

template <class Interface>
INT_PTR CALLBACK DialogWindow<Interface>::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_INITDIALOG; those are left to the default handling.
  auto* self = reinterpret_cast<DialogWindow*>(::GetWindowLongPtrW(window, DWLP_USER));
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<DialogWindow*>(lParam);
    ::SetWindowLongPtrW(window, DWLP_USER, lParam);
    // Set here because CreateDialogParamW has not returned yet, while OnInitDialog already works
    // on the window.
    self->window_ = window;
    self->OnInitDialog();
    return TRUE;
  }
  if (self == nullptr || self->window_ != window) return FALSE;
  LRESULT result = 0;
  if (!self->HandleMessage(message, wParam, lParam, result)) return FALSE;
  ::SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
  // The return value of a dialog procedure says just that the message was handled. The answer
  // itself travels in DWLP_MSGRESULT, which the list's notifications depend on.
  return TRUE;
}

// The template's bodies are in this source file, so a further window interface needs its own line
// here or it will not link.
template class DialogWindow<platform::IMainWindow>;
template class DialogWindow<platform::IDialogWindow>;

MainWindow::MainWindow(Win32Toolkit& toolkit, platform::IMainWindowEvents& events)
    : DialogWindow(toolkit, events), mainEvents_(events) {}

// The icons were loaded without LR_SHARED and so belong to this object; either is null if it could
// not be loaded.
MainWindow::~MainWindow() {
  list_.reset();
  if (bigIcon_ != nullptr) ::DestroyIcon(bigIcon_);
  if (smallIcon_ != nullptr) ::DestroyIcon(smallIcon_);
}

// Valid only once OnInitDialog has found the list view in the template; before that there is no
// list.
platform::IListView& MainWindow::DriveList() { return *list_; }

bool MainWindow::MayShow() const { return mainEvents_.MayShowWindow(); }

void MainWindow::OnShown() {
  // Posted rather than called, so the watcher is told from inside the message loop and may end the
  // window from there.
  if (toolkit_.Watcher() != nullptr) ::PostMessageW(Window(), kWatcherMessage, 0, 0);
}

void MainWindow::OnInitDialog() {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  bigIcon_ = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                             ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
  smallIcon_ = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                               ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
  ::SendMessageW(Window(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  ::SendMessageW(Window(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  for (const platform::ControlTemplate& control : events_.Template().controls) {
    if (control.kind == platform::ControlKind::ListView) {
      list_ = std::make_unique<ListControl>(::GetDlgItem(Window(), control.id));
    }
  }
  // Comes last, because the events may reach for the list through DriveList at once.
  mainEvents_.OnInitDialog(*this);
}

bool MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_WINDOWPOSCHANGING: {
      // In silent mode nothing may bring the window up, whoever asks.
      auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
      if ((position->flags & SWP_SHOWWINDOW) != 0 && !mainEvents_.MayShowWindow()) {
        position->flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
      }
      // The message still goes to the default handling, which then sees the changed flags; a move
      // or resize in the same request is kept.
      return false;
    }
    case WM_NOTIFY: return OnNotify(*reinterpret_cast<const NMHDR*>(lParam), result);
    case WM_SYSCOMMAND:
      // Windows uses the low four bits itself, so they are masked off. The default handling turns
      // SC_CLOSE into WM_CLOSE.
      if ((wParam & 0xFFF0) == SC_CLOSE) return false;
      // Windows' own commands start at 0xF000: an added item 0x0010 is passed to the events, while
      // SC_MOVE, 0xF010, is left to the system.
      if ((wParam & 0xFFF0) < 0xF000) {
        mainEvents_.OnSysCommand(static_cast<int>(wParam & 0xFFF0));
        result = 0;
        return true;
      }
      return false;
    case WM_DESTROY:
      // The progress bars go while the list they live in still exists.
      list_.reset();
      return false;
    case WM_CLOSE:
      // The close box: the window closes, as its "Close" button does.
      EndModal();
      result = 0;
      return true;
    case WM_PAINT:
      Paint();
      result = 0;
      return true;
    default:
      if (message == kWatcherMessage) {
        if (toolkit_.Watcher() != nullptr) toolkit_.Watcher()->MainWindowShown(*this);
        return true;
      }
      return DialogWindow::HandleMessage(message, wParam, lParam, result);
  }
}

bool MainWindow::OnNotify(const NMHDR& header, LRESULT& result) {
  if (list_ == nullptr || header.hwndFrom != list_->Window()) return false;
  switch (header.code) {
    case LVN_ITEMCHANGING:
      // TRUE forbids the change, FALSE lets it happen.
      result = list_->RefusesChange(reinterpret_cast<const NMLISTVIEW&>(header)) ? TRUE : FALSE;
      return true;
    case NM_CLICK:
      // A click beside the rows gives -1, which is passed on as it is.
      mainEvents_.OnListClick(reinterpret_cast<const NMITEMACTIVATE&>(header).iItem);
      result = 0;
      return true;
    case NM_CUSTOMDRAW: {
      // The control reads the colours and item state back from this structure, so they have to be
      // written into the notification itself.
      auto& draw = const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(header));
      switch (draw.nmcd.dwDrawStage) {
        // Each answer asks for the next finer stage, from list to row to cell; without the first
        // two the cell stage would not arrive.
        case CDDS_PREPAINT: result = CDRF_NOTIFYITEMDRAW; return true;
        case CDDS_ITEMPREPAINT: result = CDRF_NOTIFYSUBITEMDRAW; return true;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
          const platform::CellStyle style =
              mainEvents_.OnCustomDrawCell(static_cast<int>(draw.nmcd.dwItemSpec), draw.iSubItem);
          if (style.skipDefaultDrawing) {
            result = CDRF_SKIPDEFAULT;
            return true;
          }
          // Set for every cell, because a colour given to one cell would otherwise carry over to
          // the next in its row.
          draw.clrText = style.text ? RGB(style.text->red, style.text->green, style.text->blue) : CLR_DEFAULT;
          draw.clrTextBk = style.background
                               ? RGB(style.background->red, style.background->green, style.background->blue)
                               : CLR_DEFAULT;
          // The control paints a selected row in its highlight colours; without these two states
          // the cell keeps its own.
          if (style.drawAsNotSelected) draw.nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED | CDIS_FOCUS);
          result = CDRF_NEWFONT;
          return true;
        }
        default: result = CDRF_DODEFAULT; return true;
      }
    }
    default: return false;
  }
}

void MainWindow::Paint() {
  PAINTSTRUCT paint {};
  // BeginPaint marks the area as painted; without it WM_PAINT would keep coming.
  HDC target = ::BeginPaint(Window(), &paint);
  RECT client {};
  ::GetClientRect(Window(), &client);
  if (::IsIconic(Window())) {
    // Centres the icon: a client width of 36 and an icon of 32 give (36 - 32 + 1) / 2 = 2.
    const int x = (client.right - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(target, x, y, bigIcon_);
  } else {
    HDC memory = ::CreateCompatibleDC(target);
    // The band goes first, since the emblem and the title are blended onto what is already there.
    DrawBitmap(target, memory, kBannerBand, 0, client.right);
    DrawBitmap(target, memory, kBannerEmblem, 0, 0);
    // A client width of 800 gives x = -790, which puts the title's right edge at 790.
    DrawBitmap(target, memory, kBannerTitle, -(client.right - kBannerTitleMargin), 0);
    ::DeleteDC(memory);
  }
  ::EndPaint(Window(), &paint);
}

AgreementWindow::AgreementWindow(Win32Toolkit& toolkit, platform::IAgreementEvents& events)
    : DialogWindow(toolkit, events), agreementEvents_(events) {}

void AgreementWindow::OnInitDialog() { agreementEvents_.OnInitDialog(*this); }

void AgreementWindow::OnShown() {
  if (toolkit_.Watcher() != nullptr) ::PostMessageW(Window(), kWatcherMessage, 0, 0);
}

bool AgreementWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_SIZE:
      // lParam packs the new client size, the width in the low word and the height in the high
      // word.
      agreementEvents_.OnSize(LOWORD(lParam), HIWORD(lParam));
      result = 0;
      return true;
    case WM_CLOSE:
      // No close box: the agreement ends through its buttons only.
      result = 0;
      return true;
    default:
      if (message == kWatcherMessage) {
        if (toolkit_.Watcher() != nullptr) toolkit_.Watcher()->AgreementShown(*this);
        return true;
      }
      return DialogWindow::HandleMessage(message, wParam, lParam, result);
  }
}

}  // namespace flox::win32
