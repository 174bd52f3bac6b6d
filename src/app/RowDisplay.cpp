/*
 * Carries one drive's cell texts, bar movements and repaints to its list row. ListRowDisplay acts
 * on the list within the call, while PostedRowDisplay wraps the same call in a closure holding its
 * own copy of the target, so both paths end in the same ListRowDisplay code. EnsureProgressBar is
 * where a row's bar is created.
 */
#include "app/RowDisplay.h"

#include <string>

#include "app/DriveList.h"

namespace flox {

// Null also comes back when the list could not create the bar, so callers must check it.
platform::IProgressBarControl* EnsureProgressBar(platform::IListView& list, int row) {
  if (platform::IProgressBarControl* bar = list.GetProgressBar(row)) return bar;
  if (row >= list.GetItemCount()) return nullptr;
  platform::IProgressBarControl* bar = list.CreateProgressBar(row, ProgressBarControlId(row));
  if (bar == nullptr) return nullptr;
  bar->Move(list.GetCellRect(row, kColumnProgress));
  bar->RepaintNow();
  return bar;
}

void ListRowDisplay::SetText(int column, std::wstring_view text) { list_->SetItemText(row_, column, text); }

void ListRowDisplay::ShowProgressBar() { EnsureProgressBar(*list_, row_); }

void ListRowDisplay::RepaintList() { list_->RepaintNow(); }

void ListRowDisplay::SetRange(std::uint16_t lower, std::uint16_t upper) {
  // The bar is looked up on each call rather than kept, so calls made before ShowProgressBar do
  // nothing.
  if (platform::IProgressBarControl* bar = list_->GetProgressBar(row_)) bar->SetRange(lower, upper);
}

void ListRowDisplay::SetPos(std::int32_t position) {
  if (platform::IProgressBarControl* bar = list_->GetProgressBar(row_)) bar->SetPos(position);
}

void ListRowDisplay::RepaintNow() {
  if (platform::IProgressBarControl* bar = list_->GetProgressBar(row_)) bar->RepaintNow();
}

void PostedRowDisplay::SetText(int column, std::wstring_view text) {
  // The text is copied into the closure because the caller's view may no longer be valid when the
  // post is applied.
  mailbox_.Post([target = target_, column, text = std::wstring(text)]() mutable { target.SetText(column, text); });
}

void PostedRowDisplay::ShowProgressBar() {
  mailbox_.Post([target = target_]() mutable { target.ShowProgressBar(); });
}

void PostedRowDisplay::RepaintList() {
  mailbox_.Post([target = target_]() mutable { target.RepaintList(); });
}

void PostedRowDisplay::SetRange(std::uint16_t lower, std::uint16_t upper) {
  mailbox_.Post([target = target_, lower, upper]() mutable { target.SetRange(lower, upper); });
}

void PostedRowDisplay::SetPos(std::int32_t position) {
  mailbox_.Post([target = target_, position]() mutable { target.SetPos(position); });
}

void PostedRowDisplay::RepaintNow() {
  mailbox_.Post([target = target_]() mutable { target.RepaintNow(); });
}

}  // namespace flox
