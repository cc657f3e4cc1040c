#pragma once

#include <string>
#include <string_view>

namespace vistrel {

// Text in memory is UTF-8; the single-byte code page on disk is ISO-8859-1.

// Every byte becomes the character with that code.
std::string latin1ToUtf8(std::string_view bytes);

// Each character becomes the byte of its code. A character above 255 (or a
// malformed sequence) raises the invalid-argument error 5, as a single-byte
// text stream does.
std::string utf8ToLatin1(std::string_view text);

// Like utf8ToLatin1, but a character that `keep` rejects is written as a
// numeric character reference, for serialised XML whose text must survive
// a single-byte file unchanged. `keep` sees code points from 128 up; plain
// ASCII is always kept.
std::string utf8ToLatin1WithReferences(std::string_view xml, bool (*keep)(unsigned int code));

// Decodes one UTF-8 sequence at `pos`, advancing it; returns 0xFFFFFFFF on a
// malformed sequence.
unsigned int nextCodePoint(std::string_view text, std::size_t& pos);

// Characters, not bytes: a malformed sequence counts as one character.
std::size_t characterCount(std::string_view text);

// A text taken from a file, for showing beside the program's own text: when
// it holds characters that set a direction (right-to-left letters, bidi
// controls such as U+202E), it is wrapped in U+2068 FIRST STRONG ISOLATE and
// U+2069 POP DIRECTIONAL ISOLATE, with isolates of its own balanced first,
// so that it cannot reorder what stands around it. Other texts come back
// as they are.
std::string isolated(std::string_view fileText);
// The same, appended to `out`.
void appendIsolated(std::string& out, std::string_view fileText);

// Converts a text to a number the way the program's regional settings read
// numbers: optional blanks, an optional sign, digits, an optional decimal
// comma (a point is accepted too). "01" is 1; "", "ja" and "1 2" raise the
// type-mismatch error 13.
double toNumber(std::string_view text);

}  // namespace vistrel
