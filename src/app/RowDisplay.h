#pragma once
// What one drive's update shows in its row of the drive list: cell texts, the row's
// progress bar and repaints. The update of a drive says it through IRowDisplay; the
// sequential run shows it at once (ListRowDisplay), the parallel run hands it to the
// window's thread through the run's mailbox (PostedRowDisplay), because only that thread
// may touch the list.
#include <string_view>

#include "app/RunMailbox.h"
#include "platform/DialogToolkit.h"

namespace flox {

// The bar calls (SetRange, SetPos, RepaintNow) move the row's progress bar, once the row
// has been given one.
class IRowDisplay : public platform::IProgressBar {
 public:
  virtual void SetText(int column, std::wstring_view text) = 0;
  // Gives the row its progress bar when it has none yet; a bar it has is kept.
  virtual void ShowProgressBar() = 0;
  // Repaints the whole list at once.
  virtual void RepaintList() = 0;
};

// Creates the row's progress bar in its "Progress" cell when the row has none yet; the
// row's bar, or null when the row does not exist.
platform::IProgressBarControl* EnsureProgressBar(platform::IListView& list, int row);

// Shows everything at once in the list; the caller must be on the window's thread.
class ListRowDisplay final : public IRowDisplay {
 public:
  ListRowDisplay(platform::IListView& list, int row) : list_(&list), row_(row) {}
  void SetText(int column, std::wstring_view text) override;
  void ShowProgressBar() override;
  void RepaintList() override;
  void SetRange(std::uint16_t lower, std::uint16_t upper) override;
  void SetPos(std::int32_t position) override;
  void RepaintNow() override;

 private:
  platform::IListView* list_;
  int row_;
};

// Posts everything to the mailbox, to be shown by the target on the window's thread in
// the order it was said. Safe to use on any thread.
class PostedRowDisplay final : public IRowDisplay {
 public:
  PostedRowDisplay(RunMailbox& mailbox, ListRowDisplay target) : mailbox_(mailbox), target_(target) {}
  void SetText(int column, std::wstring_view text) override;
  void ShowProgressBar() override;
  void RepaintList() override;
  void SetRange(std::uint16_t lower, std::uint16_t upper) override;
  void SetPos(std::int32_t position) override;
  void RepaintNow() override;

 private:
  RunMailbox& mailbox_;
  ListRowDisplay target_;
};

}  // namespace flox
