#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vistrel::xml::encoding {

// The XML declaration at the start of a document.
struct Declaration {
    std::string version;
    std::string encoding;    // as written; empty when the declaration names none
    std::string standalone;  // "yes", "no" or empty
    std::size_t length = 0;  // of the whole declaration, "<?xml" to "?>"
};

// Reads the declaration at the very start of `text` by the rules of XML 1.0:
// version first, then encoding and standalone, each at most once, a blank
// before each, well-formed values. Returns nothing when the text does not
// begin with a declaration, and sets `problem` when it begins with one that
// is malformed. The one reader of declarations: loading and saving both
// find the encoding through it.
std::optional<Declaration> readDeclaration(std::string_view text, std::string& problem);

// A document's bytes as UTF-8 text, without a byte-order mark, or the
// parse-error code and reason why they cannot be read.
struct Decoded {
    std::string text;
    std::int32_t code = 0;
    std::string reason;
};

// Reads bytes in the encoding that their byte-order mark or first bytes
// and their declaration tell (UTF-8 when nothing tells): UTF-8, UTF-16 and
// UTF-32 in either byte order, and every encoding the system's converter
// knows. An encoding it does not know, or one the bytes cannot be in (a
// declaration naming a single-byte code page in a UTF-16 document), is
// refused with a reason that names it.
Decoded toUtf8(std::string_view bytes);

// Encodes a serialised document (UTF-8) in the encoding its declaration
// names, UTF-8 when it names none. A character the encoding cannot hold is
// written as a numeric character reference. Raises 5 for a malformed
// declaration or an encoding the system does not know.
std::string fromUtf8(std::string_view text);

}  // namespace vistrel::xml::encoding
