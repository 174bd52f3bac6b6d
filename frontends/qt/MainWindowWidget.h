#pragma once
// The main window of template 102 in Qt: the banner, the drive list and the buttons at the
// template's positions. Its logic is the application's; this class delivers the window's
// events to it and carries out what it asks.
#include <QtCore/QRect>

#include <map>
#include <string>
#include <vector>

#include "app/MachineSession.h"
#include "qt/TemplateDialog.h"

class QLabel;
class QMenu;

namespace flox::gui {

class DriveListView;

class MainWindowWidget final : public TemplateDialog<platform::IMainWindow> {
 public:
  MainWindowWidget(platform::IMainWindowEvents& events, DeviceNodeLookup deviceNodes = {});

  // Says in the window what keeps drives from the list (for example missing rights).
  void ShowNotices(const std::vector<std::wstring>& notices);

  DriveListView& List() const;
  QLabel& NoticeLabel() const { return *notice_; }
  // Where the items of the window's system menu go: the window's context menu.
  QMenu& WindowMenu() const { return *windowMenu_; }

  void MoveWindow(const platform::Rect& bounds) override;
  void AddSystemMenuItem(int command, std::wstring_view text) override;
  platform::IListView& DriveList() override;

  // Silent mode: a request to show the window is dropped, so it exists but never appears.
  void setVisible(bool visible) override;

  // The tip of a cell: its whole text when the list shows it cut, and which device node
  // the row's drive is; empty when there is neither.
  QString CellTip(int row, int column) const;

 protected:
  bool MayShow() const override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The tip of a row: which device node its drive is.
  QString RowTip(int row) const;

  // The window opens at the template's size and may be made larger: the list grows with
  // it, its columns of long texts widen, and the controls below it keep their distance to
  // the bottom edge (those in its right half also to the right edge).
  void FollowWindowSize();

  platform::IMainWindowEvents& events_;
  DeviceNodeLookup deviceNodes_;
  std::map<QWidget*, QRect> firstBounds_;  // every control, the notice among them, at the first size
  QLabel* notice_;
  QMenu* windowMenu_;
};

}  // namespace flox::gui
