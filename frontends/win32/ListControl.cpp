/*
 * Drives a report-mode list view and the progress bars on its rows by sending window messages. The
 * bars_ vector owns the bars, while a row's item data holds a plain pointer to its bar, or 0 for
 * none. The two must change together, so the data is cleared before a bar is freed. SetCheck
 * raises settingCheck_ around its message, and RefusesChange reads it to tell that change from a
 * click.
 */
#include "win32/ListControl.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

namespace flox::win32 {

namespace {

// A state image index of 1 is the empty box, 2 the ticked one.
constexpr UINT kStateImageMask = LVIS_STATEIMAGEMASK;

}  // namespace

// A child window takes its control id through the menu parameter. The bar has no size until Move
// places it, and bar_ is null when creation failed, which CreateProgressBar tests.
ProgressBarControl::ProgressBarControl(HWND list, int controlId)
    : bar_(::CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, 0, 0, 0, list,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), ::GetModuleHandleW(nullptr),
                             nullptr)) {}

ProgressBarControl::~ProgressBarControl() {
  if (bar_ != nullptr) ::DestroyWindow(bar_);
}

void ProgressBarControl::SetRange(std::uint16_t lower, std::uint16_t upper) {
  ::SendMessageW(bar_, PBM_SETRANGE, 0, MAKELPARAM(lower, upper));
}

void ProgressBarControl::SetPos(std::int32_t position) {
  ::SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void ProgressBarControl::RepaintNow() {
  ::RedrawWindow(bar_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void ProgressBarControl::Move(const platform::Rect& bounds) {
  ::MoveWindow(bar_, bounds.left, bounds.top, bounds.Width(), bounds.Height(), TRUE);
}

ListControl::ListControl(HWND list) : list_(list) {
  // The styles also serve as the mask, so the list's other extended styles stay as they were.
  const DWORD styles = LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE;
  ::SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, styles, styles);
}

ListControl::~ListControl() = default;

void ListControl::InsertColumn(int column, std::wstring_view header, int widthPixels,
                               platform::ColumnAlignment alignment) {
  // A string_view need not end in a null and the list takes a writable pointer, so a copy is
  // passed that lives until the message returns.
  std::wstring text(header);
  LVCOLUMNW heading {};
  heading.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  heading.fmt = alignment == platform::ColumnAlignment::Right ? LVCFMT_RIGHT : LVCFMT_LEFT;
  heading.cx = widthPixels;
  heading.pszText = text.data();
  heading.iSubItem = column;
  ::SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&heading));
}

int ListControl::GetItemCount() const { return static_cast<int>(::SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0)); }

int ListControl::InsertItem(int row, std::wstring_view text) {
  std::wstring copy(text);
  LVITEMW item {};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = row;
  item.pszText = copy.data();
  item.lParam = 0;
  return static_cast<int>(::SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

void ListControl::SetItemText(int row, int column, std::wstring_view text) {
  std::wstring copy(text);
  LVITEMW item {};
  item.iSubItem = column;
  item.pszText = copy.data();
  ::SendMessageW(list_, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

std::wstring ListControl::GetItemText(int row, int column) const {
  // The list answers with the length it copied; a text that filled the buffer may be longer.
  std::wstring buffer(256, L'\0');
  for (;;) {
    LVITEMW item {};
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    const auto length = static_cast<std::size_t>(
        ::SendMessageW(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
    // With 256 characters of room, a length of 254 is complete, but 255 may be cut off, so the
    // text is read again with 1024. At 65536 the result is taken even if cut.
    if (length + 1 < buffer.size() || buffer.size() >= 65536)
      return std::wstring(buffer.data(), std::min(length, buffer.size()));
    buffer.assign(buffer.size() * 4, L'\0');
  }
}

bool ListControl::GetCheck(int row) const {
  const auto state =
      static_cast<UINT>(::SendMessageW(list_, LVM_GETITEMSTATE, static_cast<WPARAM>(row), kStateImageMask));
  // The state image index sits in bits 12 to 15: 0x2000 gives 2, ticked, and 0x1000 gives 1,
  // empty.
  return ((state & kStateImageMask) >> 12) == 2;
}

void ListControl::SetCheck(int row, bool checked) {
  LVITEMW item {};
  item.stateMask = kStateImageMask;
  item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
  // The list sends LVN_ITEMCHANGING before the message returns, so the flag has to be up during
  // the call.
  settingCheck_ = true;
  ::SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  settingCheck_ = false;
}

bool ListControl::RefusesChange(const NMLISTVIEW& change) const {
  if (settingCheck_ || (change.uChanged & LVIF_STATE) == 0) return false;
  // The first state image is set when a row is inserted; only a change between the two
  // boxes is the control's own toggling.
  const UINT before = (change.uOldState & kStateImageMask) >> 12;
  const UINT after = (change.uNewState & kStateImageMask) >> 12;
  // A click on a ticked row goes from 2 to 1 and is refused. An insertion goes from 0 to 1 and
  // passes, as does a selection change, where both indices are equal.
  return before != 0 && after != before;
}

// The cast holds because item data is only ever 0 or the address of a bar in bars_.
ProgressBarControl* ListControl::BarOf(int row) const {
  LVITEMW item {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!::SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
  return reinterpret_cast<ProgressBarControl*>(item.lParam);
}

void ListControl::SetItemData(int row, LPARAM data) {
  LVITEMW item {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  item.lParam = data;
  ::SendMessageW(list_, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

platform::IProgressBarControl* ListControl::GetProgressBar(int row) const {
  if (row < 0 || row >= GetItemCount()) return nullptr;
  return BarOf(row);
}

platform::IProgressBarControl* ListControl::CreateProgressBar(int row, int controlId) {
  if (row < 0 || row >= GetItemCount()) return nullptr;
  // A bar the row already has goes first, or it would stay in bars_ with no row pointing to it.
  DestroyProgressBar(row);
  auto bar = std::make_unique<ProgressBarControl>(list_, controlId);
  if (bar->Window() == nullptr) return nullptr;
  ProgressBarControl* created = bar.get();
  bars_.push_back(std::move(bar));
  SetItemData(row, reinterpret_cast<LPARAM>(created));
  return created;
}

void ListControl::DestroyProgressBar(int row) {
  if (row < 0 || row >= GetItemCount()) return;
  ProgressBarControl* bar = BarOf(row);
  if (bar == nullptr) return;
  // The row drops the pointer before the bar is freed, so BarOf cannot return a dangling one.
  SetItemData(row, 0);
  std::erase_if(bars_, [bar](const std::unique_ptr<ProgressBarControl>& owned) { return owned.get() == bar; });
}

platform::Rect ListControl::GetCellRect(int row, int column) const {
  RECT cell {};
  // The message reads its input from the rectangle, the column from top and the wanted part from
  // left, and then overwrites it with the answer.
  cell.top = column;
  cell.left = LVIR_BOUNDS;
  if (!::SendMessageW(list_, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell))) return {};
  if (column == 0) {
    // For the first column the list answers the bounds of the whole row.
    cell.right = cell.left + static_cast<int>(::SendMessageW(list_, LVM_GETCOLUMNWIDTH, 0, 0));
  }
  return {cell.left, cell.top, cell.right, cell.bottom};
}

void ListControl::DeleteAllItems() {
  for (int row = 0; row < GetItemCount(); ++row) SetItemData(row, 0);
  bars_.clear();
  ::SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
}

void ListControl::RepaintNow() {
  ::RedrawWindow(list_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

}  // namespace flox::win32
