#pragma once

#include <string>
#include <string_view>

namespace vistrel::browser {

// A JSON string literal, quotes included, that a page's script reads back as
// exactly `utf8`: quotes, backslashes and control characters are escaped,
// "</" becomes "<\/" and U+2028/U+2029 become escapes, so the text can sit
// in any script (or in a <script> element) without ending it or changing
// its meaning. A malformed UTF-8 byte becomes U+FFFD.
std::string scriptStringLiteral(std::string_view utf8);

}  // namespace vistrel::browser
