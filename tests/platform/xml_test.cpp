#include <gtest/gtest.h>

#include <string_view>

#include "encoded_text.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/xml.h"
#include "test_app.h"

using namespace vistrel;
using test::documentIn;
using test::kEncodings;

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
        // A document type read otherwise than the parser reads it would
        // hide what follows it from these checks.
        "<!DOCTYPE S [<!ENT \"x<a>\" y> c><S>&foo;</S>]><S/>",
        "<!DOCTYPE S [<!ELEMENT S ANY>] x><S/>",
        "<!DOCTYPE S <S/>",
        "<!FOO><a/>",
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
        {"<!DOCTYPE a PUBLIC '-//x//y' \"a.dtd\" [ %pe; <?pi ]>?> <!ATTLIST a b CDATA ']>'> ]\n><a>x</a>", "x"},
        {"<!DOCTYPE a SYSTEM 'a[1].dtd'><a>x</a>", "x"},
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

TEST(Xml, FirstElementIsWhatTheSelectionFindsFirst) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadXml("<R><A><B><C>deep</C></B></A><C>late</C><P><C>under P</C></P></R>"));
    const std::pair<std::string, std::string> asked[] = {{"C", ""}, {"C", "P"}, {"C", "B"}, {"D", ""}, {"C", "X"}};
    for (const auto& [name, parent] : asked) {
        const std::string path = parent.empty() ? "//" + name : "//" + parent + "/" + name;
        EXPECT_EQ(doc.firstElement(name, parent), doc.selectSingle(path)) << path;
    }
}

// Whatever a document is written in, it gets the same checks: what is not
// well-formed in UTF-8 is not in UTF-16 or an EBCDIC code page either.
TEST(Xml, EveryEncodingGetsTheSameChecks) {
    const char* bad[] = {
        "<a>x & y</a>", "<a>&foo;</a>", "<a>&#1;</a>", "<a>\x01</a>",  "<a>]]></a>",
        "<a b='<'/>",   "<a b='1' b='2'/>", "<x:y/>", "<a><!-- a -- b --></a>", "<a/><?xml version='1.0'?>",
        "<a/>text",     "<a>\xEF\xBF\xBE</a>",  // U+FFFE is no character
    };
    for (const char* encoding : kEncodings) {
        for (const char* body : bad) {
            if (std::string_view(encoding) != "UTF-8" && std::string_view(body).find('\xEF') != std::string_view::npos)
                continue;  // U+FFFE only exists in the Unicode encodings
            xml::Document doc;
            EXPECT_FALSE(doc.loadBytes(documentIn(encoding, body))) << encoding << ": " << body;
            EXPECT_NE(doc.parseErrorCode(), 0) << encoding << ": " << body;
        }
    }
    for (const char* encoding : {"UTF-8", "UTF-16", "UTF-16BE", "UTF-32LE"}) {
        xml::Document doc;
        EXPECT_FALSE(doc.loadBytes(documentIn(encoding, "<a>\xEF\xBF\xBF</a>"))) << encoding;
    }
}

// A document read back after a save is the document that was saved, in
// whatever encoding it declares, with what that encoding cannot hold,
// carriage returns and texts of blanks alone (which a load would drop)
// written as references.
TEST(Xml, LoadSaveAndReloadGiveTheSameText) {
    const std::string body = "<a b='x&#13;y&#9;z &#8364;'>&#197;sa &#8364; &#x65E5;&#x672C; &#x10000; r&#13;\nn"
                             "<b/>&#10; <c>&#32;</c><d> </d></a>";
    for (const char* encoding : kEncodings) {
        xml::Document doc;
        ASSERT_TRUE(doc.loadBytes(documentIn(encoding, body))) << encoding << ": " << doc.parseReason();
        EXPECT_EQ(doc.root().text(), "Åsa € 日本 \xF0\x90\x80\x80 r\r\nn\n   ") << encoding;
        const std::string saved = doc.encodedXml();
        xml::Document again;
        ASSERT_TRUE(again.loadBytes(saved)) << encoding << ": " << again.parseReason();
        EXPECT_EQ(again.xml(), doc.xml()) << encoding;
        EXPECT_EQ(again.encodedXml(), saved) << encoding;
    }
}

// Nesting and attributes cost the same per element whatever their number:
// a prefix is looked up in the scopes open at that depth.
TEST(Xml, PrefixesAreCheckedInTheirScopeAtAnyDepth) {
    const int depth = 100000;
    std::string deep = "<r xmlns:p='urn:p'>";
    for (int i = 0; i < depth; ++i)
        deep += "<p:a>";
    for (int i = 0; i < depth; ++i)
        deep += "</p:a>";
    xml::Document doc;
    EXPECT_TRUE(doc.loadBytes(deep + "</r>")) << doc.parseReason();

    const char* bad[] = {
        "<a><b xmlns:p='urn:p'/><p:c/></a>",     // the declaration's scope has ended
        "<a><b xmlns:p='urn:p'/><c p:d='1'/></a>",
    };
    for (const char* text : bad) {
        xml::Document d;
        EXPECT_FALSE(d.loadBytes(text)) << text;
    }
    xml::Document inner;
    EXPECT_TRUE(inner.loadBytes("<a xmlns:p='urn:p'><b xmlns:p='urn:q'/><p:c/></a>")) << inner.parseReason();

    std::string many = "<a";
    for (int i = 0; i < 5000; ++i)
        many += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
    xml::Document distinct, repeated;
    EXPECT_TRUE(distinct.loadBytes(many + "/>")) << distinct.parseReason();
    EXPECT_FALSE(repeated.loadBytes(many + " n4711='again'/>"));
}

TEST(XmlChild, FindsTheFirstElementChildOfExactlyThatName) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadXml("<P>text<!--RegNr--><Reg>1</Reg><RegNrX>2</RegNrX><RegNr>3</RegNr>"
                            "<RegNr>4</RegNr><Q><ID>5</ID></Q></P>"));
    const xml::Node p = doc.root();
    EXPECT_EQ(p.child("RegNr").text(), "3");
    EXPECT_EQ(p.child("Reg").text(), "1");
    EXPECT_TRUE(p.child("ID").isNull());  // children only
    EXPECT_TRUE(p.child("").isNull());
    EXPECT_TRUE(p.child("R").isNull());
    try {
        xml::Node().child("RegNr");
        FAIL() << "a null node has no children";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), err::kObjectNotSet);
    }
}
