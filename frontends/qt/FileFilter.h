#pragma once
// File-open filters: the original form "Description|patterns|Description|patterns|" (patterns
// separated by ';') as Qt's "Description (patterns);;Description (patterns)".
#include <QtCore/QString>

#include <string_view>

namespace flox::gui {

QString QtFileFilter(std::wstring_view filter);

}  // namespace flox::gui
