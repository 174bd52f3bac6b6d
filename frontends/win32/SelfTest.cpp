/*
 * Runs the program's own windows through a scripted session and records what it finds.
 * AgreementShown captures the agreement and posts its accept button; MainWindowShown then starts a
 * one-shot timer whose callback calls RunStep. Each step checks the effect of the input posted by
 * the step before, posts the next input and sets the timer again, until the last one asks the
 * window to close. Check gathers the results in findings_ and failures_, and Finish writes them
 * out, so it has to be called after the windows are done.
 */
#include "win32/SelfTest.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "app/DialogTemplates.h"
#include "app/DriveList.h"
#include "app/StringTable.h"
#include "platform/TextCodec.h"
#include "win32/DialogWindow.h"
#include "win32/ListControl.h"

namespace flox::win32 {

namespace {

// The timer callback finds the self-test as a property of the window.
constexpr wchar_t kProperty[] = L"flox.self-test";
// Windows produces a timer message only when no posted message is waiting, so input posted by one
// step is taken from the queue before the next step's timer.
constexpr UINT kStepMilliseconds = 50;

// The window's client area as it is on screen, as 32-bit pixels, top row first.
struct Capture {
  // The pixels stay empty when the client area has no size, which callers test before they compare
  // colours.
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB

  // Rows follow each other without padding: in an image 100 wide, (5, 2) is pixel 205. The
  // coordinates are not tested here; Contains does that.
  platform::Colour At(int x, int y) const {
    const std::uint32_t value = pixels[static_cast<std::size_t>(y) * width + x];
    return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
  }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

BITMAPINFO TopDown32(int width, int height) {
  BITMAPINFO info {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height puts the top row first in memory, which the indexing in Capture::At relies
  // on. At 32 bits per pixel a row needs no padding either.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

Capture CaptureWindow(HWND window) {
  Capture capture;
  RECT bounds {};
  ::GetClientRect(window, &bounds);
  // A client rectangle starts at 0, 0, so right and bottom are its width and height.
  capture.width = bounds.right;
  capture.height = bounds.bottom;
  if (capture.width <= 0 || capture.height <= 0) return capture;
  HDC source = ::GetDC(window);
  HDC memory = ::CreateCompatibleDC(source);
  BITMAPINFO info = TopDown32(capture.width, capture.height);
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, capture.width, capture.height, source, 0, 0, SRCCOPY);
  ::GdiFlush();
  // GDI may batch its drawing, so the bits are read only after the flush. They belong to the
  // bitmap and are copied before it is deleted.
  const auto* first = static_cast<const std::uint32_t*>(bits);
  capture.pixels.assign(first, first + static_cast<std::size_t>(capture.width) * capture.height);
  // The top byte of a 32-bit pixel carries no colour and may hold anything; cleared, two equal
  // colours compare equal as numbers.
  for (std::uint32_t& pixel : capture.pixels) pixel &= 0x00FFFFFF;
  ::SelectObject(memory, previous);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(window, source);
  return capture;
}

// A 24-bit BMP, bottom row first, as every viewer reads it.
bool SaveBitmap(const Capture& capture, const std::wstring& path) {
  // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3
  // gives 16.
  const int rowBytes = (capture.width * 3 + 3) & ~3;
  BITMAPFILEHEADER file {};
  BITMAPINFOHEADER header {};
  header.biSize = sizeof header;
  header.biWidth = capture.width;
  header.biHeight = capture.height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(rowBytes * capture.height);
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + header.biSizeImage;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
  // One row buffer serves every line. Its padding bytes stay zero, as the loop writes only the
  // three bytes of each pixel, in the order blue, green, red.
  std::string row(static_cast<std::size_t>(rowBytes), '\0');
  for (int y = capture.height - 1; y >= 0; --y) {
    for (int x = 0; x < capture.width; ++x) {
      const platform::Colour colour = capture.At(x, y);
      row[static_cast<std::size_t>(x) * 3] = static_cast<char>(colour.blue);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<char>(colour.green);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<char>(colour.red);
    }
    bytes += row;
  }
  std::ofstream out(path.c_str(), std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The colour most of a cell's pixels have (its last row and column are grid lines).
platform::Colour MostFrequentColour(const Capture& capture, const platform::Rect& cell, int dx, int dy) {
  std::map<std::uint32_t, int> counts;
  for (int y = cell.top; y < cell.bottom - 1; ++y) {
    for (int x = cell.left; x < cell.right - 1; ++x) {
      if (capture.Contains(dx + x, dy + y))
        ++counts[capture.pixels[static_cast<std::size_t>(dy + y) * capture.width + dx + x]];
    }
  }
  // On a tie the first entry wins, which is the smallest colour value because the map is sorted.
  const auto most =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  // None of the cell's pixels lay inside the capture.
  if (most == counts.end()) return {};
  return {static_cast<std::uint8_t>(most->first >> 16), static_cast<std::uint8_t>(most->first >> 8),
          static_cast<std::uint8_t>(most->first)};
}

// True when two colours differ by at most tolerance in each channel.
bool Near(const platform::Colour& a, const platform::Colour& b, int tolerance) {
  return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
         std::abs(a.blue - b.blue) <= tolerance;
}

// Matches may overlap, as the search resumes one character on: three line breaks in a row contain
// the two-break pattern twice.
std::size_t Count(std::wstring_view text, std::wstring_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::wstring_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::wstring ColourText(const platform::Colour& colour) {
  wchar_t text[32];
  std::swprintf(text, 32, L"(%d,%d,%d)", colour.red, colour.green, colour.blue);
  return text;
}

}  // namespace

SelfTest::SelfTest(std::wstring directory) : directory_(std::move(directory)) {}

void SelfTest::AgreementShown(AgreementWindow& window) {
  const Capture capture = CaptureWindow(window.Window());
  Check(!capture.pixels.empty() && SaveBitmap(capture, directory_ + L"\\windows-agreement.bmp"),
        L"the agreement is shown and saved");
  HWND text = ::GetDlgItem(window.Window(), IDC_AGREEMENT_TEXT);
  // The extra character makes room for the terminating null; the resize then cuts the string to
  // the length really copied.
  std::wstring shown(static_cast<std::size_t>(::GetWindowTextLengthW(text)) + 1, L'\0');
  shown.resize(static_cast<std::size_t>(::GetWindowTextW(text, shown.data(), static_cast<int>(shown.size()))));
  // Fifteen paragraphs have fourteen gaps. The second count rules out a gap of two empty lines.
  Check(Count(shown, L"\r\n\r\n") == 14 && Count(shown, L"\r\n\r\n\r\n") == 0,
        L"the agreement's fifteen paragraphs are set apart by one empty line");
  // The click is posted, not sent, so the accept handler runs from the message loop after this
  // method has returned.
  HWND accept = ::GetDlgItem(window.Window(), IDC_ACCEPT);
  ::PostMessageW(window.Window(), WM_COMMAND, MAKEWPARAM(IDC_ACCEPT, BN_CLICKED), reinterpret_cast<LPARAM>(accept));
}

void SelfTest::MainWindowShown(MainWindow& window) {
  // The window is kept as a plain pointer and has to stay alive until the last step. The property
  // is set before the timer, since Step finds the object through it.
  window_ = &window;
  ::SetPropW(window.Window(), kProperty, this);
  ::SetTimer(window.Window(), 1, kStepMilliseconds, &SelfTest::Step);
}

std::optional<platform::MessageBoxAnswer> SelfTest::MessageBoxShown(const platform::MessageBoxRequest& request) {
  // The run's summary (and the restart question that may follow it) is answered OK.
  ++summaries_;
  // The text goes into the report as it is and does not count as a failure. Step 3 relies on
  // summaries_ to know that the run has ended.
  findings_.push_back(L"message: " + request.text);
  return platform::MessageBoxAnswer::Ok;
}

// The timer is stopped before the step runs, so a message loop started within the step cannot
// enter it again. RunStep sets a new timer if there is more to do.
void CALLBACK SelfTest::Step(HWND window, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(window, timer);
  if (auto* self = static_cast<SelfTest*>(::GetPropW(window, kProperty))) self->RunStep();
}

// A failure is counted and the test goes on, so one report shows all the checks that were reached.
void SelfTest::Check(bool condition, const std::wstring& what) {
  findings_.push_back((condition ? L"ok: " : L"FAIL: ") + what);
  if (!condition) ++failures_;
}

// Has to run before the first click, because that click unticks a row whose status is still Ready.
void SelfTest::CheckTicks(ListControl& list) {
  for (int row = 0; row < list.GetItemCount(); ++row) {
    const std::wstring status = list.GetItemText(row, kColumnUpdate);
    Check(list.GetCheck(row) == (status == kStatusReady),
          L"row " + std::to_wstring(row) + L" (" + status + L") is ticked exactly when it is Ready");
  }
}

// The cell rectangle and the mouse messages both use the list's client coordinates, so the centre
// needs no conversion. Both messages are posted, so the release is already queued when the press
// is handled.
void SelfTest::ClickRow(ListControl& list, int row) {
  const platform::Rect cell = list.GetCellRect(row, kColumnName);
  const LPARAM point = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  ::PostMessageW(list.Window(), WM_LBUTTONDOWN, MK_LBUTTON, point);
  ::PostMessageW(list.Window(), WM_LBUTTONUP, 0, point);
}

void SelfTest::RunStep() {
  ListControl& list = *window_->List();
  HWND window = window_->Window();
  // The counter moves on before the step's work, so the next timer finds the next case. Leaving
  // the switch by break sets the timer again, while return ends the sequence.
  switch (step_++) {
    case 0:
      Check(::IsWindowVisible(window) != FALSE, L"the main window is shown");
      Check(SaveBitmap(CaptureWindow(window), directory_ + L"\\windows-main-window.bmp"),
            L"the main window after start-up is saved");
      CheckResourcesMatchTheLogic();
      CheckBanner();
      Check(list.GetItemCount() > 0, L"the list has rows");
      CheckTicks(list);
      // A ticked row is unticked by a click, and ticked again by the next.
      for (int row = 0; row < list.GetItemCount(); ++row) {
        if (list.GetCheck(row)) {
          clickedRow_ = row;
          break;
        }
      }
      Check(clickedRow_ >= 0, L"a row is ticked to click on");
      if (clickedRow_ >= 0) {
        // True by the choice above; the next two steps compare against it.
        tickBefore_ = list.GetCheck(clickedRow_);
        ClickRow(list, clickedRow_);
      }
      break;
    case 1:
      // Without a ticked row this step and the next click nothing, and the run is still started.
      if (clickedRow_ >= 0) {
        Check(list.GetCheck(clickedRow_) != tickBefore_, L"a click on a ticked row unticks it");
        ClickRow(list, clickedRow_);
      }
      break;
    case 2:
      if (clickedRow_ >= 0) Check(list.GetCheck(clickedRow_) == tickBefore_, L"a second click ticks it again");
      // No row stays selected, so that every cell shows its own colours.
      {
        // The state is left at zero under this mask, which clears both flags, and row -1 applies
        // the change to every row.
        LVITEMW item {};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(list.Window(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
      }
      ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_START, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(window, IDC_START)));
      break;
    case 3:
      // Start was posted by the step before, so its message must have reached MessageBoxShown by
      // now.
      Check(summaries_ > 0, L"the run ended with its summary");
      // The pixels are read from the screen, so the window is painted first to show the final
      // state of the rows.
      window_->RepaintNow();
      CheckPixels();
      // Finish reports a failure unless this point was reached. The property is removed while the
      // window still exists, and no further timer is set.
      ran_ = true;
      ::RemovePropW(window, kProperty);
      window_->RequestClose();
      return;
    default: return;
  }
  ::SetTimer(window, 1, kStepMilliseconds, &SelfTest::Step);
}

void SelfTest::CheckBanner() {
  // The emblem's and the title's corners are transparent: the band shows there as it does
  // beside them, not a box in another colour around a title that cannot be read.
  const Capture capture = CaptureWindow(window_->Window());
  constexpr int kTitleWidth = 361;
  constexpr int kEmblemWidth = 109;
  // The title ends 10 pixels from the right edge: in a client area 500 wide it starts at 129, and
  // the pixels at 132 and 126 are compared. A difference of up to 16 in each channel passes.
  const int titleLeft = capture.width - 10 - kTitleWidth;
  Check(capture.Contains(titleLeft - 3, 3) && Near(capture.At(titleLeft + 3, 3), capture.At(titleLeft - 3, 3), 16),
        L"the banner's title lies on the band: " + ColourText(capture.At(titleLeft + 3, 3)) + L" beside " +
            ColourText(capture.At(titleLeft - 3, 3)));
  Check(Near(capture.At(3, 3), capture.At(kEmblemWidth + 3, 3), 16), L"the banner's emblem lies on the band: " +
                                                                         ColourText(capture.At(3, 3)) + L" beside " +
                                                                         ColourText(capture.At(kEmblemWidth + 3, 3)));
}

void SelfTest::CheckResourcesMatchTheLogic() {
  // The resource script's string table and main dialog template say what the logic's own
  // tables say.
  for (int id = IDS_ABOUTBOX; id <= IDS_VERSION; ++id) {
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW hands back a pointer into the resource itself. That
    // text need not end in a null, so the returned length bounds it.
    const int length =
        ::LoadStringW(::GetModuleHandleW(nullptr), static_cast<UINT>(id), reinterpret_cast<wchar_t*>(&text), 0);
    const std::wstring loaded = length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
    Check(loaded == LoadResourceString(id),
          L"string " + std::to_wstring(id) + L" is \"" + LoadResourceString(id) + L"\"");
  }
  HWND window = window_->Window();
  // Stays empty when the menu has no such item, so the comparison then fails against the About
  // text.
  wchar_t about[64] = {};
  ::GetMenuStringW(::GetSystemMenu(window, FALSE), IDM_ABOUTBOX, about, 64, MF_BYCOMMAND);
  Check(about == LoadResourceString(IDS_ABOUTBOX), L"the system menu has the About item");
  for (const platform::ControlTemplate& control : MainWindowTemplate().controls) {
    // The dialog manager converts position and size each on its own, as here.
    RECT expected {control.x, control.y, control.width, control.height};
    ::MapDialogRect(window, &expected);
    // Up to here right and bottom held the converted width and height; adding the position turns
    // them into edges that EqualRect can compare.
    expected.right += expected.left;
    expected.bottom += expected.top;
    RECT actual {};
    HWND item = ::GetDlgItem(window, control.id);
    ::GetWindowRect(item, &actual);
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&actual), 2);
    // IsWindowVisible also asks whether the parents are visible, so this check needs the main
    // window to be on screen already.
    Check(item != nullptr && ::EqualRect(&expected, &actual) && (::IsWindowVisible(item) != FALSE) == control.visible,
          L"control " + std::to_wstring(control.id) + L" \"" + std::wstring(control.caption) +
              L"\" lies where the template says, " + (control.visible ? L"shown" : L"hidden"));
  }
}

void SelfTest::CheckPixels() {
  ListControl& list = *window_->List();
  HWND window = window_->Window();
  const Capture capture = CaptureWindow(window);
  Check(!capture.pixels.empty(), L"the window can be read back");
  if (capture.pixels.empty()) return;
  Check(SaveBitmap(capture, directory_ + L"\\windows-main-window-after-run.bmp"), L"the screenshot is saved");

  // Where the list's client area lies in the capture.
  POINT origin {0, 0};
  ::MapWindowPoints(list.Window(), window, &origin, 1);
  // Added to a point in the list's client area, these give its place in the capture. Cell
  // rectangles are in list coordinates, so each pixel lookup below needs them.
  const int dx = origin.x;
  const int dy = origin.y;
  const int progressColumn = kColumnProgress;

  for (int row = 0; row < list.GetItemCount(); ++row) {
    const std::wstring status = list.GetItemText(row, kColumnUpdate);
    const std::wstring name = L"row " + std::to_wstring(row) + L" (" + status + L")";
    for (int column = kColumnNo; column < progressColumn; ++column) {
      const std::wstring text = list.GetItemText(row, column);
      // The expected colours come from the logic's own style function, given the status and text
      // read back from the list.
      const platform::CellStyle style = DriveListCellStyle(status, column, text);
      const platform::Rect cell = list.GetCellRect(row, column);
      if (style.background) {
        // Text may cover any one pixel; the colour of most of the cell is its background.
        const platform::Colour seen = MostFrequentColour(capture, cell, dx, dy);
        Check(seen == *style.background, name + L" column " + std::to_wstring(column) + L" background " +
                                             ColourText(*style.background) + L", seen " + ColourText(seen));
      }
      // One pixel of exactly the text colour is enough, since smoothed edges of letters have mixed
      // colours. When text and background share a colour the search would prove nothing and is
      // left out.
      if (style.text && !text.empty() && (!style.background || *style.background != *style.text)) {
        bool found = false;
        for (int y = cell.top; y < cell.bottom && !found; ++y) {
          for (int x = cell.left; x < cell.right && !found; ++x) {
            found = capture.Contains(dx + x, dy + y) && capture.At(dx + x, dy + y) == *style.text;
          }
        }
        Check(found,
              name + L" column " + std::to_wstring(column) + L" text \"" + text + L"\" in " + ColourText(*style.text));
      }
    }
    // The progress bar covers its own cell and no other.
    const platform::CellStyle progress = DriveListCellStyle(status, progressColumn, L"");
    // Only rows whose style turns off the default drawing of this cell are expected to have a bar.
    if (!progress.skipDefaultDrawing) continue;
    // The cast is valid because ListControl creates no other kind of bar.
    auto* bar = static_cast<ProgressBarControl*>(list.GetProgressBar(row));
    Check(bar != nullptr && ::IsWindowVisible(bar->Window()), name + L" has a visible progress bar");
    if (bar == nullptr) continue;
    RECT barBounds {};
    ::GetWindowRect(bar->Window(), &barBounds);
    ::MapWindowPoints(nullptr, list.Window(), reinterpret_cast<POINT*>(&barBounds), 2);
    const platform::Rect cell = list.GetCellRect(row, progressColumn);
    Check(barBounds.left >= cell.left && barBounds.top >= cell.top && barBounds.right <= cell.right &&
              barBounds.bottom <= cell.bottom && barBounds.right > barBounds.left,
          name + L" progress bar lies inside its cell");
    // Drawn there: inside the part the bar has filled, the pixels are not the list's own
    // background.
    const auto lower = static_cast<int>(::SendMessageW(bar->Window(), PBM_GETRANGE, TRUE, 0));
    const auto upper = static_cast<int>(::SendMessageW(bar->Window(), PBM_GETRANGE, FALSE, 0));
    const auto position = static_cast<int>(::SendMessageW(bar->Window(), PBM_GETPOS, 0, 0));
    Check(position > lower && upper > lower, name + L" progress bar has advanced");
    // Keeps the division below from a zero range and the sample from a bar with nothing filled.
    if (position <= lower || upper <= lower) continue;
    // With a bar 200 wide, a range of 0 to 100 and position 50, the filled part is 100 pixels and
    // the sample is taken 50 pixels in. The sample stays at least three pixels from the left edge,
    // clear of the frame.
    const int filled = (barBounds.right - barBounds.left) * (position - lower) / (upper - lower);
    const COLORREF listBackground = static_cast<COLORREF>(::SendMessageW(list.Window(), LVM_GETBKCOLOR, 0, 0));
    // A COLORREF keeps red in its lowest byte, the reverse of the captured pixels, so the channels
    // are taken apart before comparing.
    const platform::Colour background {GetRValue(listBackground), GetGValue(listBackground), GetBValue(listBackground)};
    const int x = dx + barBounds.left + std::max(3, filled / 2);
    const int y = dy + (barBounds.top + barBounds.bottom) / 2;
    const platform::Colour seen = capture.Contains(x, y) ? capture.At(x, y) : platform::Colour {};
    Check(seen != background, name + L" progress bar is drawn in its cell, filled part " + ColourText(seen));
  }
}

bool SelfTest::Finish() {
  // Has to come before the report is put together, so that a run that stopped early is listed and
  // counted.
  Check(ran_, L"the self-test ran to its end");
  std::string report;
  for (const std::wstring& finding : findings_) report += platform::WideToUtf8(finding) + "\r\n";
  // Binary mode keeps the line ends as written; text mode would turn each \r\n into \r\r\n.
  std::ofstream out((directory_ + L"\\self-test.txt").c_str(), std::ios::binary);
  out << report;
  // A report that could not be written fails the self-test even when every check passed.
  return failures_ == 0 && static_cast<bool>(out);
}

}  // namespace flox::win32
