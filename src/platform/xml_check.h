#pragma once

#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace vistrel::xml::check {

// What pugixml lets through although the document is not well-formed: an
// unknown or malformed entity reference, a reference to a character XML
// does not allow, a raw control character, '<' in an attribute value, "]]>"
// in text; a document type that pugixml could end elsewhere than the
// grammar does. `text` is one pugixml has read without error, in an
// encoding that keeps ASCII as it is (UTF-8, ISO-8859-1). Returns the
// reason, or an empty text when there is none; then `tagsPlain`, when
// given, tells whether every tag holds at most one attribute and no ':'
// outside its values, where structuralProblem can find nothing.
std::string lexicalProblem(std::string_view text, bool* tagsPlain = nullptr);

// Only the numeric character references: each must name a character that
// a text can hold and a save can write (pugixml writes control characters
// as references itself, so those count). Cheap enough for every load of a
// large document, since it looks only where an '&' stands.
std::string referenceProblem(std::string_view text);

// The same for what the parsed tree shows: an attribute given twice, a
// namespace prefix that is not declared.
std::string structuralProblem(const pugi::xml_node& document);

}  // namespace vistrel::xml::check
