/*
 * Tests the text scrambling, the ISO-8859-1 text-file helpers and SetLoginState. EncodeText and
 * DecodeText work on UTF-8 text; encodeBytes and decodeBytes work in place on Latin-1 bytes. A
 * character outside the code page, or a byte at its ends that cannot be shifted, fails with error
 * 5 and leaves the input as it was. SetLoginState sets the user fields first, then reads DataPath
 * from the settings file and removes leftover temporary and lock files.
 */
#include <gtest/gtest.h>

#include "core/module1.h"
#include "platform/files.h"
#include "platform/text.h"
#include "test_app.h"

using namespace vistrel;

namespace {

// The UTF-8 form of the Latin-1 character with this code; for example, 0xE5 gives the two bytes of
// å.
std::string charOf(unsigned code) {
    return latin1ToUtf8(std::string(1, static_cast<char>(code)));
}
}  // namespace

// Builds one text of every code that canEncode accepts. The scrambled form must differ from it and
// decode back to it exactly, and an empty text maps to an empty text both ways.
TEST(Scrambling, RoundTripsEveryCharacterThatCanBeScrambled) {
    std::string all;
    for (unsigned c = 0; c < 256; ++c)
        if (canEncode(c))
            all += charOf(c);
    std::string scrambled = EncodeText(all);
    EXPECT_NE(scrambled, all);
    EXPECT_EQ(DecodeText(scrambled), all);
    EXPECT_EQ(EncodeText(""), "");
    EXPECT_EQ(DecodeText(""), "");
}

// The texts go back to Latin-1 so each character is one byte. The even codes 02, 40, 62 and E4
// must all come out odd, and the odd ones even.
TEST(Scrambling, FlipsTheParityOfEveryCode) {
    std::string even = utf8ToLatin1(EncodeText(latin1ToUtf8("\x02\x40\x62\xe4")));
    for (unsigned char c : even)
        EXPECT_EQ(c % 2, 1);
    std::string odd = utf8ToLatin1(EncodeText(latin1ToUtf8("\x01\x41\x63\xe5")));
    for (unsigned char c : odd)
        EXPECT_EQ(c % 2, 0);
}

// 255 cannot be encoded and 0 cannot be decoded, the two ends of the code page. The euro sign is
// not in Latin-1 at all.
TEST(Scrambling, FailsWithInvalidArgumentAtBothEndsOfTheCodePage) {
    EXPECT_EQ(test::errorOf([] { EncodeText("abc" + charOf(255)); }), 5);
    EXPECT_EQ(test::errorOf([] { DecodeText(charOf(0) + "abc"); }), 5);
    EXPECT_EQ(test::errorOf([] { EncodeText("€"); }), 5);
}

// In place, a byte that cannot be shifted anywhere in a long text leaves
// every byte as it was, the ones before it and after it alike.
TEST(Scrambling, AFailureInPlaceLeavesEveryByteAsItWas) {
    // A 1000-byte text of codes 3 to 242, none of which either function rejects, so the only
    // failing byte is the one inserted below.
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += static_cast<char>(3 + i % 240);
    // Pairs each in-place function with the byte it rejects. That byte goes at the start, at 517
    // and after the last byte, where every other byte has already been seen.
    for (const auto& [shift, bad] : {std::pair{&encodeBytes, '\xff'}, std::pair{&decodeBytes, '\x00'}}) {
        for (std::size_t at : {std::size_t{0}, std::size_t{517}, text.size()}) {
            std::string bytes = text;
            bytes.insert(at, 1, bad);
            const std::string before = bytes;
            EXPECT_EQ(test::errorOf([&] { shift(bytes); }), 5);
            EXPECT_TRUE(bytes == before) << at;
        }
    }
}

// Line ends of every kind and tabs come back untouched, and the Latin-1 byte E5 is read as UTF-8
// å. Reading a missing file fails with 53 and does not create it.
TEST(TextFiles, ReadKeepsLineEndsAndTabsExactly) {
    test::TestApp app;
    const std::string path = app.dir.file("t.txt");
    test::writeFile(path, "a\r\nb\nc\rd\te\xe5");
    EXPECT_EQ(ReadTextFile(path), "a\r\nb\nc\rd\teå");
    EXPECT_EQ(test::errorOf([&] { ReadTextFile(app.dir.file("missing")); }), 53);
    EXPECT_FALSE(files::fileExists(app.dir.file("missing")));
}

// Writing a shorter text over 1000 bytes leaves only the new bytes, in Latin-1, and an empty text
// leaves an empty file.
TEST(TextFiles, WriteOverALongerFileLeavesOnlyTheNewText) {
    test::TestApp app;
    const std::string path = app.dir.file("t.txt");
    test::writeFile(path, std::string(1000, 'z'));
    WriteTextFile("kort åäö\r\n", path);
    EXPECT_EQ(test::readFile(path), "kort \xe5\xe4\xf6\r\n");
    WriteTextFile("", path);
    EXPECT_EQ(test::readFile(path), "");
}

namespace {
// Creates the system folder and writes the settings file with this exact content.
void writeSettings(test::TestApp& app, const std::string& text) {
    files::createFolder(app.ctx.systemFolder());
    test::writeFile(app.ctx.settingsPath(), text);
}
}  // namespace

// The Latin-1 byte in DataPath is read as UTF-8 "på", and no box is shown on success.
TEST(SetLoginState, ReadsTheDataPathFromTheSettingsFile) {
    test::TestApp app;
    writeSettings(app, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Settings><DataPath>/d/p\xe5/</DataPath></Settings>");
    SetLoginState(app.ctx, "anna", "hemligt", "Dr Anna");
    EXPECT_EQ(app.ctx.login.gUsername, "anna");
    EXPECT_EQ(app.ctx.login.gPassword, "hemligt");
    EXPECT_EQ(app.ctx.login.gSignature, "Dr Anna");
    EXPECT_EQ(app.ctx.login.gDataPath, "/d/på/");
    EXPECT_TRUE(app.boxes.shown.empty());
}

// The start: what killed saves left in the data folder (and beside the
// settings file) goes; the patient files stay.
TEST(SetLoginState, RemovesWhatKilledSavesLeftInTheDataFolder) {
    // Leaves a temporary file and a lock file in the data folder and a temporary settings file in
    // the system folder. Only 1.xml and Settings.xml may remain.
    test::TestApp app;
    const std::string data = app.ctx.programFolder + "/data/";
    files::createFolder(data);
    writeSettings(app, "<Settings><DataPath>" + data + "</DataPath></Settings>");
    test::writeFile(data + "1.xml", "p");
    test::writeFile(data + files::temporaryName("1.xml"), std::string(5000, 'h'));
    test::writeFile(data + files::lockName("2.xml"), "");
    test::writeFile(app.ctx.systemFolder() + "/" + files::temporaryName("Settings.xml"), "half");
    SetLoginState(app.ctx, "anna", "pw", "Dr Anna");
    EXPECT_EQ(test::namesIn(data), std::vector<std::string>{"1.xml"});
    EXPECT_EQ(test::namesIn(app.ctx.systemFolder()), std::vector<std::string>{"Settings.xml"});
}

// DataPath is never closed, so the settings do not parse. A critical box is shown, the old data
// path stays and the user fields are still set.
TEST(SetLoginState, DamagedSettingsFileIsReportedAndKeepsTheDataPath) {
    test::TestApp app;
    writeSettings(app, "<Settings><DataPath>/x/</Settings>");
    app.ctx.login.gDataPath = "/before/";
    SetLoginState(app.ctx, "anna", "pw", "Dr Anna");
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text.rfind("Validering av XML misslyckades!\r\nAnledning: ", 0), 0u);
    EXPECT_EQ(app.boxes.shown[0].title, "Vistrel");
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::Critical);
    EXPECT_EQ(app.ctx.login.gDataPath, "/before/");
    EXPECT_EQ(app.ctx.login.gUsername, "anna");
    EXPECT_EQ(app.ctx.login.gPassword, "pw");
    EXPECT_EQ(app.ctx.login.gSignature, "Dr Anna");
}

// A settings file with no DataPath element fails with 91, but the user fields are already set by
// then.
TEST(SetLoginState, SettingsWithoutDataPathFailsWith91AfterSettingTheUser) {
    test::TestApp app;
    writeSettings(app, "<Settings><Username/></Settings>");
    EXPECT_EQ(test::errorOf([&] { SetLoginState(app.ctx, "u", "p", "s"); }), 91);
    EXPECT_EQ(app.ctx.login.gUsername, "u");
    EXPECT_EQ(app.ctx.login.gSignature, "s");
}

// The euro sign fails the conversion to Latin-1 before anything is written, so the old content
// stays.
TEST(TextFiles, ACharacterOutsideTheCodePageWritesNothing) {
    test::TestApp app;
    const std::string path = app.dir.file("t.txt");
    test::writeFile(path, "old");
    EXPECT_EQ(test::errorOf([&] { WriteTextFile("pris 5 €", path); }), 5);
    EXPECT_EQ(test::readFile(path), "old");
}
