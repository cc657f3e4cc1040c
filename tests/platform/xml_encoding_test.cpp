/*
 * Tests how xml::Document turns bytes into text and back. loadBytes and loadFile choose the
 * decoder from a byte-order mark or the declaration's encoding, and refuse malformed declarations,
 * unknown encodings and bytes that are invalid in the chosen encoding, leaving a nonzero code and
 * a reason. save and encodedXml write in the encoding the document declares, using character
 * references for what that encoding cannot hold. Most inputs are built with encodedAs or
 * documentIn, and each failure message carries its case so a broken entry can be found.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "encoded_text.h"
#include "platform/xml.h"
#include "test_app.h"

using namespace vistrel;
using test::documentIn;
using test::encodedAs;

TEST(Xml, SavedLatin1DocumentReadsBackUnchanged) {
    test::TempDir dir;
    xml::Document doc;
    doc.appendDeclaration();
    doc.appendRoot("Settings").appendElement("Username", "Åsa € <&> \"q\"");
    doc.save(dir.file("s.xml"));
    std::string bytes = test::readFile(dir.file("s.xml"));
    // rfind with start position 0 can only match at offset 0, so this asserts that the file begins
    // with the Latin-1 declaration.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);
    // The euro sign, which Latin-1 cannot hold, must be written as a numeric character reference,
    // and the letters before it as single bytes.
    EXPECT_NE(bytes.find("\xc5sa &#8364;"), std::string::npos);
    xml::Document back;
    ASSERT_TRUE(back.loadFile(dir.file("s.xml")));
    // The markup characters and quotes were escaped on save and must come back as the plain text
    // that was appended.
    EXPECT_EQ(back.selectSingle("//Username").text(), "Åsa € <&> \"q\"");
}

// Each case pairs raw bytes with the UTF-8 text expected for the root. The same bytes give
// different text under ISO-8859-1 and windows-1252. Without a declaration, UTF-8 is assumed, and a
// leading UTF-8 mark is skipped. A byte that is not valid UTF-8 makes the load fail.
TEST(Xml, BytesAreReadInTheEncodingTheDocumentNames) {
    struct Case {
        std::string bytes;
        std::string text;  // empty: must not parse
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe5\x80</a>", "å\xc2\x80"},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xe5\x80</a>", "å€"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xc3\xa5</a>", "å"},
        {"<a>\xc3\xa5</a>", "å"},
        {"\xef\xbb\xbf<a>\xc3\xa5</a>", "å"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xe5</a>", ""},
        {"<a>\xe5</a>", ""},
    };
    for (const auto& c : cases) {
        xml::Document doc;
        bool parsed = doc.loadBytes(c.bytes);
        // An empty expected text marks a case that must fail, and a failed load must also leave a
        // nonzero parseErrorCode.
        if (c.text.empty()) {
            EXPECT_FALSE(parsed) << c.bytes;
            EXPECT_NE(doc.parseErrorCode(), 0) << c.bytes;
        } else {
            ASSERT_TRUE(parsed) << c.bytes << ": " << doc.parseReason();
            EXPECT_EQ(doc.root().text(), c.text) << c.bytes;
        }
    }
}

// The windows-1252 file is loaded, saved over itself and loaded again, and the text must match
// both times. Any letter the save wrote in a form its own declaration does not describe would show
// up here.
TEST(Xml, ADocumentIsSavedInTheEncodingItDeclares) {
    test::TempDir dir;
    const std::string path = dir.file("w.xml");
    test::writeFile(path, "<?xml version=\"1.0\" encoding=\"windows-1252\"?><S><P>L\xe4kare \x80</P></S>");
    xml::Document doc;
    ASSERT_TRUE(doc.loadFile(path));
    EXPECT_EQ(doc.selectSingle("//P").text(), "Läkare €");
    doc.save(path);
    xml::Document again;
    ASSERT_TRUE(again.loadFile(path));
    EXPECT_EQ(again.selectSingle("//P").text(), "Läkare €");

}

// The declaration is read by the rules of XML, in every encoding.
TEST(Xml, AMalformedDeclarationIsRefused) {
    // The refusals cover a missing version, repeated or misspelled attributes, no blank between
    // attributes, standalone before encoding, mismatched quotes, an encoding name that is empty or
    // holds a space, an unclosed declaration and an upper-case target.
    const char* bad[] = {
        "<?xml?><a/>",
        "<?xml encoding='UTF-8'?><a/>",
        "<?xml version='1.0' version='1.0'?><a/>",
        "<?xml version='2.0'?><a/>",
        "<?xml version='1.0' xencoding='UTF-8'?><a/>",
        "<?xml version='1.0'encoding='UTF-8'?><a/>",
        "<?xml version='1.0' standalone='maybe'?><a/>",
        "<?xml version='1.0' standalone='yes' encoding='UTF-8'?><a/>",
        "<?xml version=\"1.0'?><a/>",
        "<?xml version='1.0' encoding='UTF 8'?><a/>",
        "<?xml version='1.0' encoding=''?><a/>",
        "<?xml version='1.0'<a/>",
        "<?XML version='1.0'?><a/>",
    };
    for (const char* text : bad) {
        // Each bad text is refused as UTF-8 bytes, as UTF-16LE bytes and again through loadXml, so
        // all three paths check declarations alike.
        for (const char* encoding : {"UTF-8", "UTF-16LE"}) {
            xml::Document doc;
            EXPECT_FALSE(doc.loadBytes(encodedAs(text, encoding))) << encoding << ": " << text;
        }
        xml::Document doc;
        EXPECT_FALSE(doc.loadXml(text)) << text;
    }
    // Accepted forms include single or double quotes, blanks and a newline around '=', version
    // 1.1, and a processing instruction whose target only begins with xml, which is not a
    // declaration.
    const char* good[] = {
        "<?xml version='1.0'?><a/>",
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?><a/>",
        "<?xml\n version = '1.1'\tencoding='UTF-8'?><a/>",
        "<?xml-stylesheet href='s.xsl'?><a/>",
    };
    for (const char* text : good) {
        xml::Document doc;
        EXPECT_TRUE(doc.loadBytes(text)) << text << ": " << doc.parseReason();
    }
}

// Every encoding the system's converter knows is read; the others are
// refused with a reason that names them, as is a declaration that names an
// encoding the bytes are not in.
TEST(Xml, EncodingsAreReadOrRefusedByName) {
    // A null text means the load must fail with the name in the reason. This covers names the
    // converter lacks, UTF-16 declared in single-byte text, a Latin-1 declaration after a UTF-16LE
    // mark, UTF-16LE declared in UTF-16BE bytes, and a US-ASCII document holding a non-ASCII byte.
    struct Case {
        const char* encoding;
        std::string bytes;
        const char* text;  // null: refused, with the encoding named in the reason
    } cases[] = {
        {"ISO-8859-15", "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><S>Str\xf6m \xa4</S>", "Ström €"},
        {"KOI8-R", documentIn("KOI8-R", "<S>привет</S>"), "привет"},
        {"Shift_JIS", documentIn("Shift_JIS", "<S>日本</S>"), "日本"},
        {"ISO-2022-JP", documentIn("ISO-2022-JP", "<S>日本 x</S>"), "日本 x"},
        {"IBM037", documentIn("IBM037", "<S a='[]'>EBCDIC</S>"), "EBCDIC"},
        {"x-nonsense", "<?xml version=\"1.0\" encoding=\"x-nonsense\"?><S>x</S>", nullptr},
        {"UTF-7", "<?xml version=\"1.0\" encoding=\"UTF-7\"?><S>x</S>", nullptr},
        {"UTF-16", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><S>x</S>", nullptr},
        {"ISO-8859-1", "\xFF\xFE" + encodedAs("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><S/>", "UTF-16LE"),
         nullptr},
        {"UTF-16LE", encodedAs("<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><S/>", "UTF-16BE"), nullptr},
        {"US-ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><S>\xe9</S>", nullptr},
    };
    for (const Case& c : cases) {
        xml::Document doc;
        const bool loaded = doc.loadBytes(c.bytes);
        if (c.text) {
            ASSERT_TRUE(loaded) << c.encoding << ": " << doc.parseReason();
            EXPECT_EQ(doc.root().text(), c.text) << c.encoding;
        } else {
            EXPECT_FALSE(loaded) << c.encoding;
            // The encoding is searched with its double quotes, so the reason must name it as a
            // whole and not just contain it inside a longer word.
            EXPECT_NE(doc.parseReason().find(std::string("\"") + c.encoding + "\""), std::string::npos)
                << c.encoding << ": " << doc.parseReason();
        }
    }
}

// A document declared in UTF-16 is saved in UTF-16, with the byte-order
// mark, and one in another encoding in that encoding.
TEST(Xml, SavedBytesAreInTheDeclaredEncoding) {
    // encodedXml must start with the little-endian mark and continue in UTF-16LE, with the
    // declaration still naming UTF-16.
    xml::Document doc;
    ASSERT_TRUE(doc.loadBytes(documentIn("UTF-16", "<a>Å</a>")));
    EXPECT_EQ(doc.encodedXml(), "\xFF\xFE" + encodedAs("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>Å</a>",
                                                          "UTF-16LE"));
    xml::Document latin9;
    // In ISO-8859-15 the euro sign becomes a byte of that encoding, while a character the encoding
    // lacks keeps its reference.
    ASSERT_TRUE(latin9.loadBytes(documentIn("ISO-8859-15", "<a>€ &#26085;</a>")));
    EXPECT_EQ(latin9.encodedXml(), "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><a>\xa4 &#26085;</a>");
    // windows-1252 writes its own letters as their bytes, in names too.
    const std::string cp1252 =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a\x89 b=\"\x80\">\x80 \x81 \xe5 &#26085;</a\x89>";
    xml::Document windows;
    ASSERT_TRUE(windows.loadBytes(cp1252)) << windows.parseReason();
    // The output must equal the input byte for byte, so element names, attribute values and text
    // all stay as windows-1252 bytes, and none becomes a reference.
    EXPECT_EQ(windows.encodedXml(), cp1252);
}

// Only the first U+FEFF is a byte-order mark: a second is a character
// before the declaration and the root, in every encoding that has a mark.
// With one mark or two, an encoding the system does not know is never read,
// and what is read saves and reads back the same.
TEST(Xml, ASecondByteOrderMarkIsACharacterBeforeTheRoot) {
    // encodedAs re-encodes the UTF-8 mark together with the body, so each case carries the mark in
    // its own encoding.
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        std::string name;
        std::string bytes;
        bool loads;
    };
    std::vector<Case> cases;
    // That gives five encodings, times three bodies, times one or two marks: 30 cases. With one
    // mark, only the undeclared body loads; the bogus and UTF-06 declarations are refused. With
    // two marks, nothing loads.
    for (const char* encoding : {"UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"}) {
        for (const char* body : {"<?xml version=\"1.0\" encoding=\"bogus\"?><a>x</a>",
                                 "<?xml version=\"1.0\" encoding=\"UTF-06\"?><a>x</a>", "<a>x</a>"}) {
            // declared is true for the two bodies that name an encoding.
            const bool declared = std::string_view(body).starts_with("<?xml");
            cases.push_back({std::string(encoding) + ", one mark: " + body, encodedAs(mark + body, encoding),
                             !declared});
            cases.push_back({std::string(encoding) + ", two marks: " + body,
                             encodedAs(mark + mark + body, encoding), false});
        }
    }
    // One encoding's mark after another's.
    const std::string bogus = "<?xml version=\"1.0\" encoding=\"bogus\"?><a>x</a>";
    // In each mixed case the second mark belongs to another encoding than the first, and every one
    // of these must fail.
    cases.push_back({"UTF-8 mark, then UTF-16LE's", mark + "\xFF\xFE" + bogus, false});
    cases.push_back({"UTF-16LE mark, then UTF-16BE's", "\xFF\xFE\xFE\xFF" + encodedAs(bogus, "UTF-16LE"), false});
    cases.push_back({"UTF-16BE mark, then UTF-16LE's", "\xFE\xFF\xFF\xFE" + encodedAs(bogus, "UTF-16BE"), false});
    cases.push_back({"UTF-16LE mark, then UTF-8's", "\xFF\xFE" + mark + encodedAs(bogus, "UTF-16LE"), false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xml::Document doc;
        const bool loaded = doc.loadBytes(c.bytes);
        EXPECT_EQ(loaded, c.loads) << doc.parseReason();
        // Every refusal needs a code and a reason. Every success must then survive encodedXml and
        // a reload with an equal xml().
        if (!loaded) {
            EXPECT_NE(doc.parseErrorCode(), 0);
            EXPECT_FALSE(doc.parseReason().empty());
            continue;
        }
        xml::Document again;
        ASSERT_TRUE(again.loadBytes(doc.encodedXml())) << again.parseReason();
        EXPECT_EQ(again.xml(), doc.xml());
    }
}

// A sequence that is no UTF-8 is found wherever it stands among plain
// letters, and after good ones of two to four bytes, with its position.
TEST(Xml, MalformedUtf8IsFoundAtItsPosition) {
    for (const std::string bad : {"\xC0\xBC", "\xE5", "\xFF"}) {
        for (const std::string before : {"", "å", "€", "\xF0\x9F\x98\x80"}) {
            // The position in the reason must be head.size(), the byte offset where the bad
            // sequence starts. For example, before = "€" (3 bytes) with 2 letters gives "<a>€xx",
            // which is 3 + 3 + 2 = 8, so the reason must say "position 8.".
            for (std::size_t letters = 0; letters < 20; ++letters) {
                const std::string head = "<a>" + before + std::string(letters, 'x');
                xml::Document doc;
                EXPECT_FALSE(doc.loadBytes(head + bad + "</a>" + std::string(20, ' ')));
                EXPECT_EQ(doc.parseErrorCode(), xml::parse::kBadCharacter) << letters;
                // The trailing dot in the searched text keeps "position 8." from matching inside
                // "position 80.".
                EXPECT_NE(doc.parseReason().find("position " + std::to_string(head.size()) + "."), std::string::npos)
                    << letters << ": " << doc.parseReason();
            }
        }
    }
}
