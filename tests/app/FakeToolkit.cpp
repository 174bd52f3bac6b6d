/*
 * Records in plain fields what the application does to its windows, and plays a dialog's whole
 * life in one synchronous call: init, then the scripted answer or the question whether to show,
 * then destroy. Nothing waits for input, so a test sets its answers beforehand. Cell accesses
 * outside the list do nothing or return empty text.
 */
#include "app/FakeToolkit.h"

namespace flox::testing {

int FakeListView::InsertItem(int row, std::wstring_view text) {
  thread.Note();
  Row item;
  // Without columns a row still gets 11 cells, so AddRow can write column 2.
  item.cells.resize(columns.empty() ? 11 : columns.size());
  item.cells[0] = text;
  // With 3 rows, -1 becomes 0 and 9 becomes 3, an append.
  const int at = std::min(std::max(row, 0), GetItemCount());
  rows.insert(rows.begin() + at, std::move(item));
  return at;
}

void FakeListView::SetItemText(int row, int column, std::wstring_view text) {
  thread.Note();
  if (Exists(row) && column >= 0 && column < static_cast<int>(rows[row].cells.size())) {
    rows[row].cells[column] = text;
  }
}

std::wstring FakeListView::GetItemText(int row, int column) const {
  thread.Note();
  if (!Exists(row) || column < 0 || column >= static_cast<int>(rows[row].cells.size())) return {};
  return rows[row].cells[column];
}

platform::IProgressBarControl* FakeListView::CreateProgressBar(int row, int id) {
  if (!Exists(row)) return nullptr;
  thread.Note();
  // A second call for the same row frees its earlier bar, and pointers to that one dangle.
  rows[row].bar = std::make_unique<FakeProgressBar>(id, &thread);
  return rows[row].bar.get();
}

void FakeListView::AddRow(std::wstring_view status, bool checked) {
  const int row = InsertItem(GetItemCount(), L"");
  SetItemText(row, 2, status);
  SetCheck(row, checked);
}

void FakeToolkit::RunMainWindow(platform::IMainWindowEvents& events) {
  events.OnInitDialog(window);
  mainWindowShown = !quitRequested && !window.closeRequested && events.MayShowWindow();
  events.OnDestroy();
}

void FakeToolkit::RunAgreement(platform::IAgreementEvents& events) {
  ++agreementsShown;
  events.OnInitDialog(agreementWindow);
  if (agreementAnswer) events.OnCommand(*agreementAnswer);
  events.OnDestroy();
}

platform::MessageBoxAnswer FakeToolkit::ShowMessageBox(const platform::MessageBoxRequest& request) {
  messages.push_back(request);
  // The request is already in messages when the hook runs, and the hook can still change the
  // answer returned below.
  if (duringMessageBox) duringMessageBox();
  return messageBoxAnswer;
}

std::optional<std::wstring> FakeToolkit::ChooseFileToOpen(std::wstring_view title, std::wstring_view filter) {
  fileDialogs.emplace_back(title, filter);
  return chosenFile;
}

}  // namespace flox::testing
