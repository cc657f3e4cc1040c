#pragma once

#include <string>
#include <string_view>

#include "core/app_context.h"

namespace vistrel {

// The two fixed shift amounts of the patient-file scrambling: characters
// with even codes move up by the first, odd codes by the second. Part of the
// file format: changing them makes every stored file unreadable.
inline constexpr int kScrambleEven = 3;
inline constexpr int kScrambleOdd = 5;

// EncodeText, DecodeText, ReadTextFile and WriteTextFile: never called by
// the program, which scrambles bytes in place; only the tests use them.
// Scrambles a text of single-byte characters. Raises 5, with no partial
// result, when a character is outside the code page or would shift past 255.
std::string EncodeText(std::string_view text);
// The exact inverse. Raises 5 when a stored character would shift below 0.
std::string DecodeText(std::string_view text);

// The same on single-byte strings, in place (the patient-file fast path).
void encodeBytes(std::string& bytes);
void decodeBytes(std::string& bytes);
// Whether a character can be scrambled at all.
bool canEncode(unsigned int code);

// The whole file as text, and the whole file replaced by a text, through
// the single-byte code page. WriteTextFile raises 5 for a character the
// code page cannot hold and never leaves a half-written file.
std::string ReadTextFile(const std::string& path);
void WriteTextFile(std::string_view text, const std::string& path);

// Records who logged in and reads the data path from the settings file.
// A settings file that does not parse is reported in a message box and the
// data path keeps its value; one without DataPath raises 91. Then removes
// what killed saves left in the settings and data folders
// (files::removeLeftovers).
void SetLoginState(AppContext& ctx, const std::string& username, const std::string& password,
                   const std::string& signature);

}  // namespace vistrel
