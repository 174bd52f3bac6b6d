#include "qt/CellStyleDelegate.h"

#include <QtGui/QPainter>

#include "qt/QtText.h"

namespace flox::gui {

void CellStyleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const platform::CellStyle style = source_ ? source_(index.row(), index.column()) : platform::CellStyle {};
  if (style.skipDefaultDrawing) return;  // a control covers the cell

  QStyleOptionViewItem cell(option);
  if (style.drawAsNotSelected) cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
  if (style.background) {
    // Filled here rather than as the option's brush: the style would paint the brush only
    // where the item has no selection.
    painter->fillRect(option.rect, ToQColor(*style.background));
  }
  if (style.text) {
    cell.palette.setColor(QPalette::Text, ToQColor(*style.text));
    cell.palette.setColor(QPalette::WindowText, ToQColor(*style.text));
  }
  QStyledItemDelegate::paint(painter, cell, index);
}

}  // namespace flox::gui
