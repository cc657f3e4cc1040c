#pragma once

#include <iconv.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// Documents in the encodings the XML reader and writer are tested in.
namespace vistrel::test {

// The UTF-8 text in another encoding, through the system's converter.
inline std::string encodedAs(const std::string& utf8, const char* encoding) {
    iconv_t cd = ::iconv_open(encoding, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << encoding;
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    char* to = out.data();
    std::size_t inLeft = utf8.size(), outLeft = out.size();
    EXPECT_NE(::iconv(cd, &in, &inLeft, &to, &outLeft), static_cast<std::size_t>(-1)) << encoding;
    ::iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// A document in `encoding`: its declaration names it, and for UTF-16 a
// byte-order mark leads as Windows writes it.
inline std::string documentIn(const char* encoding, const std::string& body) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) + "\"?>" + body;
    if (std::string_view(encoding) == "UTF-16")
        return "\xFF\xFE" + encodedAs(text, "UTF-16LE");
    return encodedAs(text, encoding);
}

inline const char* const kEncodings[] = {"UTF-8",      "UTF-16",       "UTF-16BE", "UTF-32LE", "ISO-8859-1",
                                         "ISO-8859-15", "windows-1252", "KOI8-R",   "IBM037"};

}  // namespace vistrel::test
