/*
 * Turns a dialog template into live Qt widgets and lets the dialog logic address them by control
 * id. The constructor fixes the font first, measures the dialog units from it, then creates and
 * places each control and files it in a map. The later operations look the id up in that map and
 * do nothing when it is unknown. Button clicks travel the other way, through the callback given at
 * construction.
 */
#include "qt/TemplateControls.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "platform/ParagraphText.h"
#include "qt/DriveListView.h"
#include "qt/QtText.h"

namespace flox::gui {
namespace {

// A multi-line edit box holds paragraphs separated by CR LF; the text widget wants LF
// alone, and an empty line between the paragraphs makes a long text readable.
QString PlainTextOf(std::wstring_view text) { return ToQString(platform::SpacedParagraphs(text, L"\n")); }

}  // namespace

TemplateControls::TemplateControls(QWidget& dialog, const platform::DialogTemplate& dialogTemplate,
                                   std::function<void(int controlId)> onCommand)
    : font_(DialogFont(dialogTemplate)) {
  // Set before any child exists, so the controls inherit the same font that the base units are
  // measured from; positions and text would otherwise drift apart.
  dialog.setFont(font_);
  units_ = MeasureDialogBaseUnits(font_);
  clientSize_ = DialogUnitsToPixels(units_, 0, 0, dialogTemplate.width, dialogTemplate.height).size();
  for (const platform::ControlTemplate& control : dialogTemplate.controls) {
    QWidget* widget = Create(dialog, control, onCommand);
    widget->setObjectName(QStringLiteral("control-%1").arg(control.id));
    widget->setGeometry(DialogUnitsToPixels(units_, control.x, control.y, control.width, control.height));
    widget->setVisible(control.visible);
    // If two controls share an id, the later one takes the map entry; the earlier stays on the
    // dialog but can no longer be reached by id.
    controls_[control.id] = widget;
  }
}

QWidget* TemplateControls::Create(QWidget& dialog, const platform::ControlTemplate& control,
                                  const std::function<void(int)>& onCommand) {
  const QString caption = ToQString(control.caption);
  switch (control.kind) {
    case platform::ControlKind::ListView: listView_ = new DriveListView(&dialog); return listView_;
    case platform::ControlKind::PushButton:
    case platform::ControlKind::DefaultPushButton: {
      auto* button = new QPushButton(caption, &dialog);
      const bool isDefault = control.kind == platform::ControlKind::DefaultPushButton;
      button->setDefault(isDefault);
      // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter would then
      // press whichever one has the focus.
      button->setAutoDefault(isDefault);
      const int id = control.id;
      // The callback is captured by value because the reference passed in ends with the
      // constructor, while clicks arrive for as long as the button lives.
      QObject::connect(button, &QPushButton::clicked, [onCommand, id] {
        if (onCommand) onCommand(id);
      });
      return button;
    }
    case platform::ControlKind::EditBox:
      if (control.multiLine) {
        auto* box = new QPlainTextEdit(&dialog);
        box->setReadOnly(control.readOnly);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        box->setPlainText(caption);
        return box;
      } else {
        auto* box = new QLineEdit(caption, &dialog);
        box->setReadOnly(control.readOnly);
        return box;
      }
    case platform::ControlKind::StaticText: {
      auto* label = new QLabel(caption, &dialog);
      // Without this QLabel guesses the format, and text that looks like markup would be rendered
      // as rich text.
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
      return label;
    }
  }
  // A kind the switch does not handle still yields a widget, since the constructor dereferences
  // the result unchecked.
  return new QWidget(&dialog);
}

QWidget* TemplateControls::Control(int controlId) const {
  const auto found = controls_.find(controlId);
  return found == controls_.end() ? nullptr : found->second;
}

// The widget's actual class picks the setter. A null control fails every cast, so an unknown id
// falls through, as does a control without text such as the list view.
void TemplateControls::SetText(int controlId, std::wstring_view text) {
  QWidget* control = Control(controlId);
  if (auto* button = qobject_cast<QPushButton*>(control)) {
    button->setText(ToQString(text));
  } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
    line->setText(ToQString(text));
  } else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
    box->setPlainText(PlainTextOf(text));
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(ToQString(text));
  }
}

void TemplateControls::SetFont(int controlId, const platform::FontSpec& font) {
  // Derived from the dialog's font, not the control's current one, so repeated calls do not build
  // on each other.
  if (QWidget* control = Control(controlId)) control->setFont(DerivedFont(font_, font));
}

void TemplateControls::Enable(int controlId, bool enabled) {
  if (QWidget* control = Control(controlId)) control->setEnabled(enabled);
}

// Unlike the template's coordinates, these bounds are not scaled by the dialog base units.
void TemplateControls::Move(int controlId, const platform::Rect& bounds) {
  if (QWidget* control = Control(controlId)) control->setGeometry(ToQRect(bounds));
}

}  // namespace flox::gui
