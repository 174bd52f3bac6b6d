#pragma once
// File-open filters: the core's form "Description|patterns|Description|patterns|" (patterns
// separated by ';', as the Windows file dialog takes them) as Qt's "Description
// (patterns);;Description (patterns)".
#include <QtCore/QString>

#include <string_view>

namespace flox::gui {

QString QtFileFilter(std::wstring_view filter);

}  // namespace flox::gui
