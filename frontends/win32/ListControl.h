#pragma once
// The drive list on the Win32 list view in report mode with check boxes. Ticks change only
// through SetCheck: the logic decides on every click whether a row may be ticked, so the
// control's own toggling of the box is refused. A row's progress bar is a child window of
// the list whose address is the row's item data.
#include <memory>
#include <vector>

#include "platform/DialogToolkit.h"
#include "platform/windows/Win32.h"

#include <commctrl.h>

namespace flox::win32 {

class ProgressBarControl final : public platform::IProgressBarControl {
 public:
  ProgressBarControl(HWND list, int controlId);
  ~ProgressBarControl() override;
  ProgressBarControl(const ProgressBarControl&) = delete;
  ProgressBarControl& operator=(const ProgressBarControl&) = delete;

  void SetRange(std::uint16_t lower, std::uint16_t upper) override;
  void SetPos(std::int32_t position) override;
  void RepaintNow() override;
  void Move(const platform::Rect& bounds) override;
  HWND Window() const { return bar_; }

 private:
  HWND bar_;
};

class ListControl final : public platform::IListView {
 public:
  // Takes the list view of a dialog and sets its extended styles.
  explicit ListControl(HWND list);
  ~ListControl() override;
  ListControl(const ListControl&) = delete;
  ListControl& operator=(const ListControl&) = delete;

  void InsertColumn(int column, std::wstring_view header, int widthPixels,
                    platform::ColumnAlignment alignment) override;
  int GetItemCount() const override;
  int InsertItem(int row, std::wstring_view text) override;
  void SetItemText(int row, int column, std::wstring_view text) override;
  std::wstring GetItemText(int row, int column) const override;
  bool GetCheck(int row) const override;
  void SetCheck(int row, bool checked) override;
  platform::IProgressBarControl* GetProgressBar(int row) const override;
  platform::IProgressBarControl* CreateProgressBar(int row, int controlId) override;
  void DestroyProgressBar(int row) override;
  platform::Rect GetCellRect(int row, int column) const override;
  void DeleteAllItems() override;
  void RepaintNow() override;

  HWND Window() const { return list_; }
  // LVN_ITEMCHANGING: true refuses a change of the check box that SetCheck did not make.
  bool RefusesChange(const NMLISTVIEW& change) const;

 private:
  ProgressBarControl* BarOf(int row) const;
  void SetItemData(int row, LPARAM data);

  HWND list_;
  std::vector<std::unique_ptr<ProgressBarControl>> bars_;
  bool settingCheck_ = false;
};

}  // namespace flox::win32
