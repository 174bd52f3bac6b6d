#pragma once
// Paints the drive list's cells in the colours the application's custom-draw handler asks
// for, cell by cell, at the moment each cell is painted.
#include <QtWidgets/QStyledItemDelegate>

#include <functional>

#include "platform/DialogToolkit.h"

namespace flox::gui {

using CellStyleSource = std::function<platform::CellStyle(int row, int column)>;

class CellStyleDelegate final : public QStyledItemDelegate {
 public:
  explicit CellStyleDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

  void SetSource(CellStyleSource source) { source_ = std::move(source); }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  CellStyleSource source_;
};

}  // namespace flox::gui
