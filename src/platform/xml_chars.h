#pragma once

#include <string_view>

// The characters the XML reader's parts (the decoder, the checks, the
// document) all read alike. Internal to the XML layer.
namespace vistrel::xml {

// XML's white space: space, tab, carriage return and line feed, nothing
// else (no form feed, no vertical tab).
constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// U+FEFF in UTF-8: at the very start of the bytes, the byte-order mark.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace vistrel::xml
