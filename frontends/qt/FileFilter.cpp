#include "qt/FileFilter.h"

#include <QtCore/QStringList>

#include "qt/QtText.h"

namespace flox::gui {

QString QtFileFilter(std::wstring_view filter) {
  const QStringList parts = ToQString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    if (description.isEmpty()) break;  // the closing "|"
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // "*.*" means every file there; here it would leave out names without a dot.
    for (QString& pattern : patterns) {
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
    // Qt reads the patterns from the parentheses at the end of the description.
    QString shown = description;
    const qsizetype open = shown.lastIndexOf(QLatin1Char('('));
    if (open > 0 && shown.endsWith(QLatin1Char(')'))) shown = shown.left(open).trimmed();
    filters << QStringLiteral("%1 (%2)").arg(shown, patterns.join(QLatin1Char(' ')));
  }
  return filters.join(QStringLiteral(";;"));
}

}  // namespace flox::gui
