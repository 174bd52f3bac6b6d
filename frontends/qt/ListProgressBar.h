#pragma once
// A row's progress bar: a real progress bar widget placed over the row's "Progress" cell
// inside the drive list. It shows no text: the bar shows how far the download has come, and
// the row's "Update" cell what came of it.
#include <QtWidgets/QProgressBar>

#include <functional>

#include "platform/DialogToolkit.h"

namespace flox::gui {

class ListProgressBar final : public QProgressBar, public platform::IProgressBarControl {
 public:
  // isListPainting tells whether the list is in the middle of painting itself: a bar placed
  // from inside the list's painting is brought up to date with it rather than at once.
  ListProgressBar(QWidget* viewport, int controlId, std::function<bool()> isListPainting);

  int ControlId() const { return controlId_; }

  void SetRange(std::uint16_t lower, std::uint16_t upper) override;
  // Positions outside the range are held at its ends.
  void SetPos(std::int32_t position) override;
  void RepaintNow() override;
  void Move(const platform::Rect& bounds) override;

 private:
  int controlId_;
  std::function<bool()> isListPainting_;
};

}  // namespace flox::gui
