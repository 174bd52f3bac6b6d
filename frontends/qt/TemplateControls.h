#pragma once
// The controls of a dialog template, built on a dialog widget at the positions the template
// gives in dialog units, and the operations the dialog logic performs on them by id.
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>

#include "platform/DialogToolkit.h"
#include "qt/DialogUnits.h"

namespace flox::gui {

class DriveListView;

class TemplateControls {
 public:
  // Creates every control of the template as a child of dialog (which takes the template's
  // font) and calls onCommand with a button's id when it is clicked. Controls the template
  // marks invisible are created hidden and stay so.
  TemplateControls(QWidget& dialog, const platform::DialogTemplate& dialogTemplate,
                   std::function<void(int controlId)> onCommand);

  const DialogBaseUnits& BaseUnits() const { return units_; }
  const QFont& DialogFontOf() const { return font_; }
  // The template's size in pixels.
  QSize ClientSize() const { return clientSize_; }

  // The control of an id, or null.
  QWidget* Control(int controlId) const;
  // The template's list view, or null when it has none.
  DriveListView* ListView() const { return listView_; }

  void SetText(int controlId, std::wstring_view text);
  void SetFont(int controlId, const platform::FontSpec& font);
  void Enable(int controlId, bool enabled);
  void Move(int controlId, const platform::Rect& bounds);

 private:
  QWidget* Create(QWidget& dialog, const platform::ControlTemplate& control, const std::function<void(int)>& onCommand);

  QFont font_;
  DialogBaseUnits units_;
  QSize clientSize_;
  std::map<int, QWidget*> controls_;  // children of the dialog, which owns them
  DriveListView* listView_ = nullptr;
};

}  // namespace flox::gui
