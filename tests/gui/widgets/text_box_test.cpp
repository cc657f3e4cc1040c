#include <gtest/gtest.h>

#include <QTextBlock>

#include <algorithm>
#include <string>

#include "gui/widgets/text_box.h"
#include "qt_app.h"

using namespace vistrel;

namespace {

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

}  // namespace

// A long line is shown in pieces that the box lays out one at a time; the
// text the box gives back is the text it was given, whatever falls at the
// cuts (a blank, a character of two UTF-16 units, a no-break space).
TEST(LongNoteBox, ALongLineComesBackWhole) {
    test::qtApp();
    const std::string smile = "\xF0\x9F\x98\x80";
    std::string emoji;
    while (emoji.size() < 12000)
        emoji += smile + "a";
    std::string words;
    while (words.size() < 30000)
        words += "tål\u00A0inte ";
    const std::string cases[] = {
        std::string(250000, 'x'),
        words,
        emoji,
        "kort\n" + std::string(3001, 'y') + "\n\nslut",
        std::string(999, 'z') + " " + std::string(1500, 'w') + "\n",
        "",
        // Short lines that add up past a piece's length: the last blank
        // before the count runs out stands on an earlier line.
        repeated("x ", 490) + std::string(10, 'z') + "\n" + std::string(20, 'y'),
    };
    TextBox box;
    for (const std::string& text : cases) {
        box.setTextByProgram(text);
        EXPECT_EQ(box.text(), text) << text.substr(0, 40);
        // What makes a long line quick to show: no piece the box lays out
        // at once is long (the time grows faster than the length).
        int longest = 0;
        for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
            longest = std::max(longest, b.length());
        EXPECT_LE(longest, 1001);
    }
}

// Lines of ordinary length are shown as they are, however long the note.
TEST(LongNoteBox, ShortLinesAreNeverCut) {
    test::qtApp();
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "Rad " + std::to_string(i) + " om dosering och biverkningar\n";
    TextBox box;
    box.setTextByProgram(text);
    EXPECT_EQ(box.text(), text);
    EXPECT_EQ(box.document()->blockCount(), 61);
}
