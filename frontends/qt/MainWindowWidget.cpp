#include "qt/MainWindowWidget.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QPainter>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>

#include <algorithm>

#include "app/DriveList.h"
#include "qt/Artwork.h"
#include "qt/DriveListView.h"
#include "qt/QtText.h"

namespace flox::gui {
namespace {

// Notices go into the free space left of "Rescan", where the template keeps its hidden
// "Select" button and file box (dialog units).
constexpr int kNoticeX = 7;
constexpr int kNoticeY = 164;
constexpr int kNoticeWidth = 285;
constexpr int kNoticeHeight = 18;

// A window of its own with a title, a system menu, a minimise box and a close box.
constexpr Qt::WindowFlags kMainWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                             Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                             Qt::WindowCloseButtonHint;

}  // namespace

MainWindowWidget::MainWindowWidget(platform::IMainWindowEvents& events, DeviceNodeLookup deviceNodes)
    : TemplateDialog(nullptr, kMainWindowFlags, events),
      events_(events),
      deviceNodes_(std::move(deviceNodes)),
      notice_(new QLabel(this)),
      windowMenu_(new QMenu(this)) {
  setObjectName(QStringLiteral("main-window"));
  setMinimumSize(controls_.ClientSize());
  resize(controls_.ClientSize());

  notice_->setObjectName(QStringLiteral("notice"));
  notice_->setTextFormat(Qt::PlainText);
  notice_->setWordWrap(true);
  notice_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  notice_->setStyleSheet(QStringLiteral("color: #b00000;"));
  notice_->setGeometry(DialogUnitsToPixels(controls_.BaseUnits(), kNoticeX, kNoticeY, kNoticeWidth, kNoticeHeight));
  notice_->hide();

  for (const platform::ControlTemplate& control : events.Template().controls) {
    if (QWidget* widget = controls_.Control(control.id)) firstBounds_[widget] = widget->geometry();
  }
  firstBounds_[notice_] = notice_->geometry();

  if (DriveListView* list = controls_.ListView()) {
    // The columns whose texts the first widths may cut ("Not support", a long volume list,
    // the model name, the PPID, "Need to Replace").
    list->SetWideningColumns({kColumnUpdate, kColumnVolume, kColumnName, kColumnPpid, kColumnHealth});
    list->SetClickHandler([this](int row) { events_.OnListClick(row); });
    list->SetCellStyleSource([this](int row, int column) { return events_.OnCustomDrawCell(row, column); });
    list->viewport()->installEventFilter(this);
  }
}

void MainWindowWidget::ShowNotices(const std::vector<std::wstring>& notices) {
  QStringList lines;
  for (const std::wstring& notice : notices) lines << ToQString(notice);
  notice_->setText(lines.join(QLatin1Char('\n')));
  notice_->setToolTip(notice_->text());
  notice_->setVisible(!lines.isEmpty());
}

DriveListView& MainWindowWidget::List() const { return *controls_.ListView(); }

void MainWindowWidget::MoveWindow(const platform::Rect& bounds) { setGeometry(ToQRect(bounds)); }

void MainWindowWidget::AddSystemMenuItem(int command, std::wstring_view text) {
  // The window system here has no per-window system menu to extend; the window's own
  // context menu takes the item.
  if (!windowMenu_->actions().isEmpty()) windowMenu_->addSeparator();
  QAction* action = windowMenu_->addAction(ToQString(text));
  connect(action, &QAction::triggered, this, [this, command] { events_.OnSysCommand(command); });
}

platform::IListView& MainWindowWidget::DriveList() { return List(); }

bool MainWindowWidget::MayShow() const { return events_.MayShowWindow(); }

void MainWindowWidget::setVisible(bool visible) {
  if (visible && !MayShow()) return;
  QDialog::setVisible(visible);
}

void MainWindowWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawBanner(painter, width());
}

void MainWindowWidget::closeEvent(QCloseEvent* event) {
  // The close box: the window closes, as its "Close" button does.
  event->accept();
  EndModal();
}

void MainWindowWidget::contextMenuEvent(QContextMenuEvent* event) {
  if (!windowMenu_->actions().isEmpty()) windowMenu_->exec(event->globalPos());
}

void MainWindowWidget::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FollowWindowSize();
}

void MainWindowWidget::FollowWindowSize() {
  const QSize first = controls_.ClientSize();
  const int dx = std::max(0, width() - first.width());
  const int dy = std::max(0, height() - first.height());
  if (firstBounds_.empty()) return;  // a resize while the window is being built
  DriveListView& list = List();
  const int listBottom = firstBounds_.at(&list).bottom();
  for (const auto& [control, bounds] : firstBounds_) {
    if (control == &list) {
      control->setGeometry(bounds.adjusted(0, 0, dx, dy));
      continue;
    }
    const int right = bounds.center().x() > first.width() / 2 ? dx : 0;
    const int down = bounds.top() > listBottom ? dy : 0;
    control->setGeometry(bounds.translated(right, down));
  }
  list.WidenColumnsBy(dx);
}

QString MainWindowWidget::CellTip(int row, int column) const {
  QStringList lines;
  if (List().IsTextCut(row, column)) lines << ToQString(List().GetItemText(row, column));
  const QString node = RowTip(row);
  if (!node.isEmpty()) lines << node;
  return lines.join(QLatin1Char('\n'));
}

bool MainWindowWidget::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip || watched != List().viewport()) {
    return QDialog::eventFilter(watched, event);
  }
  const auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex cell = List().indexAt(help->pos());
  const QString tip = CellTip(cell.row(), cell.column());
  if (tip.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), tip, List().viewport());
  }
  return true;
}

QString MainWindowWidget::RowTip(int row) const {
  if (!deviceNodes_ || row < 0) return {};
  const QString number = ToQString(List().GetItemText(row, kColumnNo));
  bool isNumber = false;
  const int driveNumber = number.toInt(&isNumber);
  if (!isNumber) return {};
  const std::wstring node = deviceNodes_(driveNumber);
  if (node.empty()) return {};
  return QStringLiteral("No %1 = %2").arg(number, ToQString(node));
}

// Esc never reaches here (the logic swallows it); nothing else may close the window behind
// the logic's back.
void MainWindowWidget::reject() {}

}  // namespace flox::gui
