#pragma once
// The scripted self-test of the main window (flox.exe --self-test=DIR): checks that the
// resource script's strings and main dialog template are the logic's, accepts the agreement, checks that the rows the
// logic allows are ticked and that a click on a row changes its tick only as the logic says, presses Start, answers the
// summary, and then reads the window back from its pixels: every cell's background and text colour must be the ones the
// logic chose, and every row's progress bar must lie inside its cell and be drawn there. It saves the agreement, the
// main window after start-up and after the run as DIR/windows-agreement.bmp, windows-main-window.bmp and
// windows-main-window-after-run.bmp, and the findings as DIR/self-test.txt.
#include <optional>
#include <string>
#include <vector>

#include "win32/Win32Toolkit.h"

namespace flox::win32 {

class ListControl;

class SelfTest final : public IWindowWatcher {
 public:
  explicit SelfTest(std::wstring directory);

  void MainWindowShown(MainWindow& window) override;
  void AgreementShown(AgreementWindow& window) override;
  std::optional<platform::MessageBoxAnswer> MessageBoxShown(const platform::MessageBoxRequest& request) override;

  // True when every check held; the findings are written either way.
  bool Finish();

 private:
  static void CALLBACK Step(HWND window, UINT message, UINT_PTR timer, DWORD time);
  void RunStep();
  void Check(bool condition, const std::wstring& what);
  void CheckTicks(ListControl& list);
  void ClickRow(ListControl& list, int row);
  void CheckResourcesMatchTheLogic();
  // The banner's pictures as the artwork draws them, the band showing through.
  void CheckBanner();
  void CheckPixels();

  std::wstring directory_;
  MainWindow* window_ = nullptr;
  int step_ = 0;
  int clickedRow_ = -1;
  bool tickBefore_ = false;
  int summaries_ = 0;
  bool ran_ = false;
  std::vector<std::wstring> findings_;
  int failures_ = 0;
};

}  // namespace flox::win32
