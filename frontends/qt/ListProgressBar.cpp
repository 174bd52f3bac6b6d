#include "qt/ListProgressBar.h"

#include <algorithm>

#include "qt/QtText.h"

namespace flox::gui {

ListProgressBar::ListProgressBar(QWidget* viewport, int controlId, std::function<bool()> isListPainting)
    : QProgressBar(viewport), controlId_(controlId), isListPainting_(std::move(isListPainting)) {
  setObjectName(QStringLiteral("progress-%1").arg(controlId));
  setTextVisible(false);
  setRange(0, 100);
  setValue(0);
}

void ListProgressBar::SetRange(std::uint16_t lower, std::uint16_t upper) { setRange(lower, upper); }

void ListProgressBar::SetPos(std::int32_t position) {
  // Qt ignores a value outside the range and the bar would stay behind; it is shown at the
  // nearer end instead.
  setValue(std::clamp(position, minimum(), std::max(minimum(), maximum())));
}

void ListProgressBar::RepaintNow() {
  if (isListPainting_ && isListPainting_()) {
    update();  // painting a child from inside its parent's paint is not allowed
  } else {
    repaint();
  }
}

void ListProgressBar::Move(const platform::Rect& bounds) {
  const QRect target = ToQRect(bounds);
  if (geometry() != target) setGeometry(target);
}

}  // namespace flox::gui
