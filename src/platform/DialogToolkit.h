#pragma once
// The dialog toolkit as the application's windows use it. The application logic (start-up,
// drive list, update run, summary, agreement) is written once against these interfaces;
// every front end (the terminal, the Qt desktop) implements them. The logic hands the front
// end everything it shows as data: dialog templates, column headers and widths, cell texts,
// cell colours, message texts. Two directions meet here:
//   - what a front end offers: IDialogToolkit, IDialogWindow, IMainWindow, IListView,
//     IProgressBarControl;
//   - what the logic answers: IMainWindowEvents, IAgreementEvents (the handlers a front end
//     calls when something happens in a window).
// Every call comes from one thread, the window's (a parallel run's workers hand what they
// would show over to it). A "repaint now" brings the control up to date before it
// returns, without processing input: a run blocks the window and the only thing that
// changes on screen is what the run repaints.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/ProgressBar.h"

namespace flox::platform {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// Pixels; right and bottom are exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Colour&) const = default;
};

// How one list cell is drawn, as the logic's custom-draw handler decides it. Unset colours
// keep the list's defaults.
struct CellStyle {
  std::optional<Colour> text;
  std::optional<Colour> background;
  bool drawAsNotSelected = false;
  // A control (the row's progress bar) covers the cell; the list draws nothing there.
  bool skipDefaultDrawing = false;
  bool operator==(const CellStyle&) const = default;
};

struct FontSpec {
  int height = 0;  // pixels
  int weight = 0;  // 0 the default weight, 1000 the heaviest
  bool operator==(const FontSpec&) const = default;
};

enum class ControlKind { ListView, PushButton, DefaultPushButton, EditBox, StaticText };

// One control of a dialog template. Positions and sizes are dialog units.
struct ControlTemplate {
  int id = 0;
  ControlKind kind = ControlKind::PushButton;
  std::wstring_view caption;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool visible = true;
  bool readOnly = false;
  bool multiLine = false;
};

struct DialogTemplate {
  int id = 0;
  std::wstring_view caption;
  int width = 0;  // dialog units
  int height = 0;
  std::wstring_view fontName;
  int fontPoints = 0;
  bool hasSystemMenu = true;
  std::span<const ControlTemplate> controls;
};

enum class ColumnAlignment { Left, Right };

// Standard command ids a front end sends for the dialog's own cancel action (Esc).
inline constexpr int kIdCancel = 2;

enum class Key { Enter, Escape, F4, Other };

struct KeyEvent {
  Key key = Key::Other;
  bool system = false;  // pressed with Alt (a system key-down)
};

enum class MessageBoxButtons { Ok, OkCancel };
enum class MessageBoxAnswer { Ok, Cancel };

// A modal message box: the text, an optional second paragraph in smaller print (Qt's
// informative text, the terminal's line below), and the buttons.
struct MessageBoxRequest {
  std::wstring text;
  std::wstring note;
  MessageBoxButtons buttons = MessageBoxButtons::Ok;
};

// A progress bar placed in a list cell. The list owns it.
class IProgressBarControl : public IProgressBar {
 public:
  // Places the bar over a rectangle in the list's coordinates.
  virtual void Move(const Rect& bounds) = 0;
};

// A list view in report mode with a check box per row.
class IListView {
 public:
  virtual ~IListView() = default;
  virtual void InsertColumn(int column, std::wstring_view header, int widthPixels, ColumnAlignment alignment) = 0;
  virtual int GetItemCount() const = 0;
  // Appends or inserts a row whose first column holds text; returns its index.
  virtual int InsertItem(int row, std::wstring_view text) = 0;
  virtual void SetItemText(int row, int column, std::wstring_view text) = 0;
  virtual std::wstring GetItemText(int row, int column) const = 0;
  virtual bool GetCheck(int row) const = 0;
  virtual void SetCheck(int row, bool checked) = 0;
  // The row's item data: its progress bar, or null.
  virtual IProgressBarControl* GetProgressBar(int row) const = 0;
  // Creates a visible smooth progress bar as a child of the list with the control id and
  // attaches it to the row as its item data. Null when the row does not exist.
  virtual IProgressBarControl* CreateProgressBar(int row, int controlId) = 0;
  // Destroys the row's progress bar, if any, and clears its item data.
  virtual void DestroyProgressBar(int row) = 0;
  virtual Rect GetCellRect(int row, int column) const = 0;
  virtual void DeleteAllItems() = 0;
  virtual void RepaintNow() = 0;
};

// A dialog window as its logic drives it. Control ids are those of its template.
class IDialogWindow {
 public:
  virtual ~IDialogWindow() = default;
  virtual void SetTitle(std::wstring_view title) = 0;
  virtual void SetControlText(int controlId, std::wstring_view text) = 0;
  virtual void SetControlFont(int controlId, const FontSpec& font) = 0;
  virtual void EnableControl(int controlId, bool enabled) = 0;
  // Client coordinates of the dialog, pixels.
  virtual void MoveControl(int controlId, const Rect& bounds) = 0;
  // Screen coordinates, pixels.
  virtual void MoveWindow(const Rect& bounds) = 0;
  // A separator and an item with a command number at the end of the window's system menu.
  virtual void AddSystemMenuItem(int command, std::wstring_view text) = 0;
  virtual void Invalidate() = 0;
  virtual void RepaintNow() = 0;
  // Asks the window to close; its modal run returns once the current handler has returned.
  virtual void RequestClose() = 0;
};

class IMainWindow : public IDialogWindow {
 public:
  virtual IListView& DriveList() = 0;
};

// Handlers every dialog's logic offers.
class IDialogEvents {
 public:
  virtual ~IDialogEvents() = default;
  virtual const DialogTemplate& Template() const = 0;
  // Before the dialog manager sees a key-down: true swallows the key.
  virtual bool PreTranslateKey(const KeyEvent& key) = 0;
  // A button (or kIdCancel for the dialog's cancel action).
  virtual void OnCommand(int controlId) = 0;
  // The window is going away.
  virtual void OnDestroy() = 0;
};

class IMainWindowEvents : public IDialogEvents {
 public:
  // The window exists but has not been shown yet.
  virtual void OnInitDialog(IMainWindow& window) = 0;
  // Would showing the window now be allowed? (Never in silent mode.)
  virtual bool MayShowWindow() const = 0;
  // A click on a row of the drive list (-1 on no row).
  virtual void OnListClick(int row) = 0;
  // Before the list paints a cell.
  virtual CellStyle OnCustomDrawCell(int row, int column) = 0;
  // A command of the system menu added with AddSystemMenuItem.
  virtual void OnSysCommand(int command) = 0;
};

class IAgreementEvents : public IDialogEvents {
 public:
  virtual void OnInitDialog(IDialogWindow& window) = 0;
  // The client area changed to this size, pixels.
  virtual void OnSize(int clientWidth, int clientHeight) = 0;
};

// The toolkit of one front end: modal windows and the application-wide services.
class IDialogToolkit {
 public:
  virtual ~IDialogToolkit() = default;
  // Creates the main window, runs OnInitDialog, shows the window when MayShowWindow allows,
  // delivers events until it is asked to close (or the application to quit), then calls
  // OnDestroy. Returns when the window is gone.
  virtual void RunMainWindow(IMainWindowEvents& events) = 0;
  // The same for the agreement dialog, modal over the main window.
  virtual void RunAgreement(IAgreementEvents& events) = 0;
  virtual MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& request) = 0;
  // The about box: the application icon, a text and OK.
  virtual void ShowAbout(std::wstring_view text) = 0;
  // A file-open dialog; the chosen path, or nothing when the user cancels.
  virtual std::optional<std::wstring> ChooseFileToOpen(std::wstring_view title, std::wstring_view filter) = 0;
  // Ends the application at once: every modal run returns as soon as its current handler
  // has returned, and no further window is shown.
  virtual void RequestQuit() = 0;
  virtual Size WorkArea() const = 0;
  virtual Size ScreenSize() const = 0;
};

}  // namespace flox::platform
