#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

namespace {

// The characters that the box's document takes for the end of a block, or
// (U+2028) shows as a line break.
const std::string kOddCharacters[] = {"\r", "\u2028", "\u2029", "\uFDD0", "\uFDD1"};

void placeCursor(TextBox& box, int block, int offset) {
    const QTextBlock b = box.document()->findBlockByNumber(block);
    QTextCursor c(b);
    c.setPosition(b.position() + (offset < 0 ? b.length() - 1 : offset));
    box.setTextCursor(c);
}

}  // namespace

// A stored note comes back exactly, and an edit elsewhere in it keeps every
// character it did not touch.
TEST(NoteBoxCharacters, ComeBackAsStoredAlsoAfterAnEdit) {
    test::qtApp();
    std::vector<std::string> cases{
        "a\r\nb",
        "\r",
        "a\u2028\u2028b\u2029\u2029c\r\rd",
        "\uFDD0\uFDD1\n\uFDD1",
        // Beside the cut of a long line.
        std::string(999, 'x') + "\u2029" + std::string(1500, 'y'),
        std::string(998, 'x') + " \r" + std::string(1500, 'y'),
    };
    for (const std::string& c : kOddCharacters)
        cases.push_back("före" + c + "efter");
    TextBox box;
    for (const std::string& text : cases) {
        SCOPED_TRACE(testing::PrintToString(text.substr(0, 20)));
        box.setTextByProgram(text);
        EXPECT_EQ(box.text(), text);
        box.moveCursor(QTextCursor::End);
        QTest::keyClicks(&box, QStringLiteral("z"));
        EXPECT_EQ(box.text(), text + "z");
    }
}

// Right beside a stored odd character: what is typed stays as typed, Shift+
// Enter starts a line as Enter does, and the character itself goes and
// comes back with the user's keys.
TEST(NoteBoxCharacters, EditsBesideThemActAsOnAnyCharacter) {
    test::qtApp();
    TextBox box;
    for (const std::string& c : kOddCharacters) {
        SCOPED_TRACE(testing::PrintToString(c));
        const std::string text = "före" + c + "efter";
        struct Edit {
            std::function<void()> keys;
            std::string expected;
        };
        const Edit edits[] = {
            {[&] { QTest::keyClicks(&box, QStringLiteral("X")); }, "före" + c + "Xefter"},
            {[&] { QTest::keyClick(&box, Qt::Key_Return, Qt::ShiftModifier); }, "före" + c + "\nefter"},
            {[&] { QTest::keyClick(&box, Qt::Key_Backspace); }, "föreefter"},
            {[&] {
                 QTest::keyClick(&box, Qt::Key_Backspace);
                 QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
             },
             text},
        };
        for (const Edit& e : edits) {
            box.setTextByProgram(text);
            placeCursor(box, 0, 5);  // right after the odd character
            e.keys();
            EXPECT_EQ(box.text(), e.expected);
        }
    }
}

// Where a long line is cut into pieces, Delete at the end of a piece and
// Backspace at the start of the next delete one character of the line, as
// they would in the line itself; at a real line end they join the lines.
// Other edits at and across the cuts keep the line's text as one line.
TEST(NoteBoxPieces, EditsAtACutActAsInOneLine) {
    test::qtApp();
    const std::string a(1000, 'a'), b(500, 'b');
    const std::string smile = "\xF0\x9F\x98\x80";
    std::string words;
    while (words.size() < 1500)
        words += "ord ";
    using Keys = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
    const Keys undo{{Qt::Key_Z, Qt::ControlModifier}};
    struct Case {
        const char* name;
        std::string text;
        int block, offset;  // where the cursor stands; offset -1 is the block's end
        Keys keys;
        std::string expected;
        int selectToBlock = -1, selectToOffset = 0;  // the other end of a selection
    };
    const Case cases[] = {
        {"Delete at a piece's end", a + b, 0, -1, {{Qt::Key_Delete, {}}}, a + std::string(499, 'b')},
        {"Backspace at a piece's start", a + b, 1, 0, {{Qt::Key_Backspace, {}}}, std::string(999, 'a') + b},
        {"Delete at a cut after a blank", words, 0, -1, {{Qt::Key_Delete, {}}},
         words.substr(0, 1000) + words.substr(1001)},
        {"Backspace at a cut after a blank", words, 1, 0, {{Qt::Key_Backspace, {}}},
         words.substr(0, 999) + words.substr(1000)},
        {"Delete before a character of two units", std::string(999, 'a') + smile + "c", 0, -1,
         {{Qt::Key_Delete, {}}}, std::string(999, 'a') + "c"},
        {"Delete through an emptied piece to the line end", a + "b\nc", 0, -1,
         {{Qt::Key_Delete, {}}, {Qt::Key_Delete, {}}}, a + "c"},
        {"Backspace through an emptied piece", "x\n" + a + "b", 2, -1,
         {{Qt::Key_Backspace, {}}, {Qt::Key_Backspace, {}}}, "x\n" + std::string(999, 'a')},
        {"Backspace at a real line's start", "x\n" + a + b, 1, 0, {{Qt::Key_Backspace, {}}}, "x" + a + b},
        {"Delete at a real line's end", a + b + "\ny", 1, -1, {{Qt::Key_Delete, {}}}, a + b + "y"},
        {"Ctrl+Delete at a piece's end", a + b, 0, -1, {{Qt::Key_Delete, Qt::ControlModifier}}, a},
        {"Ctrl+Backspace at a piece's start", a + b, 1, 0, {{Qt::Key_Backspace, Qt::ControlModifier}}, b},
        {"Enter inside a piece", a + b, 1, 5, {{Qt::Key_Return, {}}}, a + "bbbbb\n" + std::string(495, 'b')},
        {"Shift+Enter at a piece's start", a + b, 1, 0, {{Qt::Key_Return, Qt::ShiftModifier}}, a + "\n" + b},
        {"Paste of lines inside a piece", a + b, 1, 5, {{Qt::Key_V, Qt::ControlModifier}},
         a + "bbbbbp\nq\n" + std::string(495, 'b')},
        {"Enter, then undo", a + b, 1, 5, {{Qt::Key_Return, {}}, undo[0]}, a + b},
        {"A selection from the line before into a piece, deleted", "x\n" + a + b, 0, 1,
         {{Qt::Key_Delete, {}}}, "x" + std::string(495, 'b'), 2, 5},
        {"The same, undone", "x\n" + a + b, 0, 1, {{Qt::Key_Delete, {}}, undo[0]}, "x\n" + a + b, 2, 5},
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("p\nq\n"));
    TextBox box;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.setTextByProgram(c.text);
        ASSERT_GT(box.document()->blockCount(), std::max(c.block, c.selectToBlock));
        placeCursor(box, c.block, c.offset);
        if (c.selectToBlock >= 0) {
            QTextCursor sel = box.textCursor();
            sel.setPosition(box.document()->findBlockByNumber(c.selectToBlock).position() + c.selectToOffset,
                            QTextCursor::KeepAnchor);
            box.setTextCursor(sel);
        }
        for (const auto& [key, mods] : c.keys)
            QTest::keyClick(&box, key, mods);
        EXPECT_EQ(box.text(), c.expected);
    }
}
