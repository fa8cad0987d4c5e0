#pragma once
// Text between the game's UTF-8 and the UTF-16 that Windows' wide-character calls take and give.
#include <string>
#include <string_view>

namespace kelvane {

// UTF-8 as UTF-16.
std::wstring Widen(std::string_view utf8);
// A zero-terminated UTF-16 string as UTF-8.
std::string Narrow(const wchar_t* wide);

} // namespace kelvane
