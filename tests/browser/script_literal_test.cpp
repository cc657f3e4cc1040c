#include <gtest/gtest.h>

#include "browser/script_literal.h"

namespace {

struct LiteralCase {
    const char* name;
    std::string text;
    std::string literal;
};

// Makes gtest print a case by its name rather than by the bytes of its strings.
void PrintTo(const LiteralCase& c, std::ostream* os) { *os << c.name; }

class ScriptLiteral : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(ScriptLiteral, IsAJsonStringThatCannotEndItsScript) {
    EXPECT_EQ(vistrel::browser::scriptStringLiteral(GetParam().text), GetParam().literal);
}

// The lambda turns each case's name into the test's suffix, so a failure shows as
// Cases/ScriptLiteral.IsAJsonStringThatCannotEndItsScript/MalformedBytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptLiteral,
    ::testing::Values(
        LiteralCase{"Plain", "abc åäö", "\"abc åäö\""},
        LiteralCase{"QuotesAndBackslashes", "a\"b'c\\d", "\"a\\\"b'c\\\\d\""},
        LiteralCase{"LineBreaksAndControls", "a\nb\r\nc\td\x01\x7f", "\"a\\nb\\r\\nc\\td\\u0001\\u007f\""},
        LiteralCase{"EndOfScriptElement", "</script><!-- / </", "\"<\\/script><!-- / <\\/\""},
        LiteralCase{"LineSeparators", "a\xe2\x80\xa8" "b\xe2\x80\xa9", "\"a\\u2028b\\u2029\""},
        LiteralCase{"FourByteCharacter", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
        LiteralCase{"MalformedBytes", std::string("a\xff\xc3") + "b\xed\xa0\x80", "\"a\\ufffd\\ufffdb\\ufffd\\ufffd\\ufffd\""},
        LiteralCase{"Empty", "", "\"\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
