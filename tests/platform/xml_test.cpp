#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/xml.h"
#include "test_app.h"

using namespace vistrel;

TEST(Xml, BadTextsGiveAParseErrorNotAnException) {
    const char* bad[] = {"", "   ", "<a>", "<a></b>", "<a/><b/>", "<a/>text", "nothing"};
    for (const char* text : bad) {
        xml::Document doc;
        EXPECT_FALSE(doc.loadXml(text)) << text;
        EXPECT_NE(doc.parseErrorCode(), 0) << text;
        EXPECT_FALSE(doc.parseReason().empty()) << text;
    }
    xml::Document doc;
    EXPECT_TRUE(doc.loadXml("<?xml version=\"1.0\"?><!-- c --><a><b>x</b></a>"));
    EXPECT_EQ(doc.parseErrorCode(), 0);
    EXPECT_EQ(doc.root().name(), "a");
}

TEST(Xml, MissingFileIsAParseError) {
    test::TempDir dir;
    xml::Document doc;
    EXPECT_FALSE(doc.loadFile(dir.file("none.xml")));
    EXPECT_NE(doc.parseErrorCode(), 0);
}

TEST(Xml, TextOfANullNodeIsObjectNotSet) {
    xml::Document doc;
    doc.loadXml("<a/>");
    try {
        doc.selectSingle("//missing").text();
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 91);
    }
}

TEST(Xml, TextIsTheConcatenatedTextOfTheElement) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadXml("<a>one<b>two<c>three</c></b><![CDATA[<four>]]></a>"));
    EXPECT_EQ(doc.root().text(), "onetwothree<four>");
    doc.root().setText("");
    EXPECT_EQ(doc.root().xml(), "<a/>");
}

TEST(Xml, AppendMovesAcrossDocumentsAndInsertBeforePlacesFirst) {
    xml::Document list, patient;
    ASSERT_TRUE(list.loadXml("<VnrCheck><Product><ID>a</ID></Product><Product><ID>b</ID></Product></VnrCheck>"));
    ASSERT_TRUE(patient.loadXml("<Patient><MedicalList><Product><ID>x</ID></Product></MedicalList></Patient>"));
    xml::Node ml = patient.selectSingle("//MedicalList");
    for (xml::Node p : list.selectAll("//Product")) {
        xml::Node placed = ml.insertBefore(p, ml.firstChild());
        EXPECT_EQ(placed.parent(), ml);
    }
    EXPECT_EQ(list.selectAll("//Product").size(), 0u);
    EXPECT_EQ(patient.root().xml(),
              "<Patient><MedicalList><Product><ID>b</ID></Product><Product><ID>a</ID></Product>"
              "<Product><ID>x</ID></Product></MedicalList></Patient>");
    // Within one document an append moves the element to the end.
    xml::Node first = ml.firstChild();
    ml.append(first);
    EXPECT_EQ(ml.children().back().selectSingle("ID").text(), "b");
}

TEST(Xml, VariablesSelectValuesWithQuotesExactly) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadXml(
        "<L><P><R>a\"b</R></P><P><R>it's</R></P><P><R>a</R></P><P><R>x\" or \"1\"=\"1</R></P></L>"));
    EXPECT_EQ(doc.selectAll("//P[R = $v]", {{"v", "a\"b"}}).size(), 1u);
    EXPECT_EQ(doc.selectAll("//P[R = $v]", {{"v", "it's"}}).size(), 1u);
    EXPECT_EQ(doc.selectAll("//P[R = $v]", {{"v", "\" or \"1\"=\"1"}}).size(), 0u);
    EXPECT_EQ(doc.selectAll("//P[R = $v]", {{"v", "A"}}).size(), 0u);
}

TEST(Xml, PrecedingAxisAndNotWork) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadXml("<L><P><R>1</R><N>x</N></P><P><R>1</R><N>y</N></P><P><R>2</R><N></N></P></L>"));
    auto found = doc.selectAll("//P[N != \"\" and not(R = preceding::R)]");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].selectSingle("N").text(), "x");
}

TEST(Xml, BadExpressionIsAnError) {
    xml::Document doc;
    doc.loadXml("<a/>");
    EXPECT_THROW(doc.selectAll("//a[["), AppError);
}

TEST(Xml, SavedLatin1DocumentReadsBackUnchanged) {
    test::TempDir dir;
    xml::Document doc;
    doc.appendDeclaration();
    doc.appendRoot("Settings").appendElement("Username", "Åsa € <&> \"q\"");
    doc.save(dir.file("s.xml"));
    std::string bytes = test::readFile(dir.file("s.xml"));
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);
    EXPECT_NE(bytes.find("\xc5sa &#8364;"), std::string::npos);
    xml::Document back;
    ASSERT_TRUE(back.loadFile(dir.file("s.xml")));
    EXPECT_EQ(back.selectSingle("//Username").text(), "Åsa € <&> \"q\"");
}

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
        if (c.text.empty()) {
            EXPECT_FALSE(parsed) << c.bytes;
            EXPECT_NE(doc.parseErrorCode(), 0) << c.bytes;
        } else {
            ASSERT_TRUE(parsed) << c.bytes << ": " << doc.parseReason();
            EXPECT_EQ(doc.root().text(), c.text) << c.bytes;
        }
    }
}

TEST(Xml, TextsThatAreNotWellFormedAreRefused) {
    const char* bad[] = {
        "<a>x & y</a>",
        "<a>&foo;</a>",
        "<a>&#0;</a>",
        "<a>&#1;</a>",
        "<a>&#xD800;</a>",
        "<a>\x01</a>",
        "<a>]]></a>",
        "<a b='1' b='2'/>",
        "<a b='<'/>",
        "<a b='&x;'/>",
        "<x:y/>",
        "<a x:b='1'/>",
        "<a><!-- a -- b --></a>",
        "<a/><?xml version='1.0'?>",
        " <?xml version='1.0'?><a/>",
        "<a>A\xC0\xBC/a</a>",       // "<" hidden as an overlong sequence
        "<a>\xED\xA0\x80</a>",      // a surrogate
        "<a>\xF4\x90\x80\x80</a>",  // past U+10FFFF
    };
    for (const char* text : bad) {
        xml::Document doc;
        EXPECT_FALSE(doc.loadBytes(text)) << text;
        EXPECT_NE(doc.parseErrorCode(), 0) << text;
        EXPECT_FALSE(doc.parseReason().empty()) << text;
    }
}

TEST(Xml, WellFormedTextsStillLoadAsTheyStand) {
    struct Case {
        const char* text;
        const char* value;  // text of the root
    };
    const Case good[] = {
        {"<a>&amp;&lt;&gt;&quot;&apos;&#229;&#xE5;</a>", "&<>\"'åå"},
        {"<a b='&quot;&#60;'>x</a>", "x"},
        {"<x:y xmlns:x='urn:x'>x</x:y>", "x"},
        {"<a><![CDATA[& < ]] > ]]]></a>", "& < ]] > ]"},
        {"<!DOCTYPE a [<!ENTITY e 'x'> <!-- ] -->]><a>x</a>", "x"},
        {"<?xml version='1.0'?><!-- -x- --><?pi &?><a> </a>", " "},
        {"<a>\n  <b>1</b>\n  <c>2</c>\n</a>", "12"},
        {"\xef\xbb\xbf<?xml version='1.0'?><a>x</a>", "x"},
    };
    for (const auto& c : good) {
        xml::Document doc;
        ASSERT_TRUE(doc.loadBytes(c.text)) << c.text << ": " << doc.parseReason();
        EXPECT_EQ(doc.root().text(), c.value) << c.text;
    }
}

TEST(Xml, ABlankTextSurvivesASaveAndALoad) {
    test::TempDir dir;
    xml::Document doc;
    doc.appendDeclaration();
    doc.appendRoot("S").appendElement("Username", "  ");
    doc.save(dir.file("s.xml"));
    xml::Document back;
    ASSERT_TRUE(back.loadFile(dir.file("s.xml")));
    EXPECT_EQ(back.selectSingle("//Username").text(), "  ");
}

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

    // A single-byte code page the parser does not know is not taken for UTF-8.
    xml::Document other;
    EXPECT_FALSE(other.loadBytes("<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><S>Str\xf6m</S>"));
}

TEST(Xml, FirstElementIsWhatTheSelectionFindsFirst) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadXml("<R><A><B><C>deep</C></B></A><C>late</C><P><C>under P</C></P></R>"));
    const std::pair<std::string, std::string> asked[] = {{"C", ""}, {"C", "P"}, {"C", "B"}, {"D", ""}, {"C", "X"}};
    for (const auto& [name, parent] : asked) {
        const std::string path = parent.empty() ? "//" + name : "//" + parent + "/" + name;
        EXPECT_EQ(doc.firstElement(name, parent), doc.selectSingle(path)) << path;
    }
}
