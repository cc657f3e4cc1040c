#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/text.h"

using namespace vistrel;

TEST(Text, Latin1RoundTripCoversEveryByte) {
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        bytes.push_back(static_cast<char>(c));
    std::string utf8 = latin1ToUtf8(bytes);
    EXPECT_EQ(utf8ToLatin1(utf8), bytes);
    EXPECT_EQ(latin1ToUtf8("\xe5\xe4\xf6"), "åäö");
}

TEST(Text, CharacterOutsideCodePageIsInvalidArgument) {
    try {
        utf8ToLatin1("pris 5 €");
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 5);
    }
}

TEST(Text, ReferencesOnlyForRejectedCharacters) {
    auto keepBelow200 = [](unsigned c) { return c < 200; };
    EXPECT_EQ(utf8ToLatin1WithReferences("a<b>€\xc3\xbf\xc3\xa5", keepBelow200),
              "a<b>&#8364;&#255;&#229;");
    EXPECT_EQ(utf8ToLatin1WithReferences("åäö", [](unsigned) { return true; }), "\xe5\xe4\xf6");
}

struct NumberCase {
    const char* text;
    double value;
    bool ok;
};

TEST(Text, ToNumberReadsRegionalNumbers) {
    const NumberCase cases[] = {
        {"1", 1, true},     {"01", 1, true},     {" 2 ", 2, true},  {"1,5", 1.5, true},
        {"-3", -3, true},   {"0", 0, true},      {"", 0, false},    {"ja", 0, false},
        {"1 2", 0, false},  {" ", 0, false},     {"2x", 0, false},  {",", 0, false},
    };
    for (const auto& c : cases) {
        if (c.ok) {
            EXPECT_DOUBLE_EQ(toNumber(c.text), c.value) << c.text;
        } else {
            try {
                toNumber(c.text);
                ADD_FAILURE() << "no error for '" << c.text << "'";
            } catch (const AppError& e) {
                EXPECT_EQ(e.number(), 13) << c.text;
            }
        }
    }
}

// A text from a file keeps its own direction: one that could set a
// direction is wrapped in an isolate (its own isolates balanced inside);
// any other comes back as it was.
TEST(Text, FileTextThatSetsADirectionIsIsolated) {
    const std::string fsi = "\xE2\x81\xA8", pdi = "\xE2\x81\xA9", rlo = "\xE2\x80\xAE", rli = "\xE2\x81\xA7";
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    const struct {
        std::string file, shown;
    } cases[] = {
        {"", ""},
        {"Åsa Öberg", "Åsa Öberg"},
        {"Dr " + rlo + "kcyN", fsi + "Dr " + rlo + "kcyN" + pdi},
        {hebrew, fsi + hebrew + pdi},
        // A pop of its own would end the wrapping isolate early: dropped.
        {"a" + pdi + rlo + "b", fsi + "a" + rlo + "b" + pdi},
        // An isolate of its own left open is closed inside the wrapping one.
        {rli + "x", fsi + rli + "x" + pdi + pdi},
        {rli + "x" + pdi + pdi, fsi + rli + "x" + pdi + pdi},
        // Long texts are looked at eight bytes at a time, then the rest.
        {"Läkemedelsbolaget AB åäöÿ Ձ", "Läkemedelsbolaget AB åäöÿ Ձ"},
        {"Läkemedelsbolaget " + hebrew, fsi + "Läkemedelsbolaget " + hebrew + pdi},
        {"abcdefgh\xD8\x9C", fsi + "abcdefgh\xD8\x9C" + pdi},
        {"abcdefghijklmno\xD6\x90", fsi + "abcdefghijklmno\xD6\x90" + pdi},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isolated(c.file), c.shown) << c.file;
}
