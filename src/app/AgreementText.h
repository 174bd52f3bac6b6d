#pragma once
// The end-user licence agreement the tool shows before an interactive user may work with
// it: fifteen paragraphs separated by CR LF.
#include <string_view>

namespace flox {

inline constexpr std::wstring_view kAgreementHeading = L"End User License Agreement";

std::wstring_view AgreementText();

}  // namespace flox
