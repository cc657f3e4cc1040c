/*
 * Tests the xml::Document and xml::Node behaviour that the rest of the code relies on. Failed
 * loads report a code and a reason instead of throwing, text() joins descendant text, and nodes
 * move between documents at any depth. It also covers XPath selection with variables, the
 * preceding axis and not(), blanks kept in leaf elements through save and reload, and firstElement
 * agreeing with selectSingle. Null nodes and bad expressions raise AppError.
 */
#include <gtest/gtest.h>

#include "encoded_text.h"
#include "patient_xml.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/xml.h"
#include "test_app.h"

using namespace vistrel;
using test::documentIn;
using test::kEncodings;

TEST(Xml, BadTextsGiveAParseErrorNotAnException) {
    // Each of these fails: empty or blank input, an unclosed or mismatched element, two roots,
    // text after the root, and text with no element. The good text after the loop shows that a
    // declaration and a comment may come before the root.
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
    // The load result is not checked, because only the absent selection matters: it yields a null
    // node whose text() throws.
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
    // text() joins the text at every depth and the CDATA content in document order. setText("")
    // leaves no text, so the element serialises in its short form.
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
    // The list of Products is taken before any move. Each one goes in front of ml's current first
    // child, so b ends up before a, and both end up ahead of x.
    for (xml::Node p : list.selectAll("//Product")) {
        xml::Node placed = ml.insertBefore(p, ml.firstChild());
        EXPECT_EQ(placed.parent(), ml);
    }
    // list lost its Products, so they were moved, not copied.
    EXPECT_EQ(list.selectAll("//Product").size(), 0u);
    EXPECT_EQ(patient.root().xml(),
              "<Patient><MedicalList><Product><ID>b</ID></Product><Product><ID>a</ID></Product>"
              "<Product><ID>x</ID></Product></MedicalList></Patient>");
    // Within one document an append moves the element to the end.
    xml::Node first = ml.firstChild();
    // Appending a child that ml already holds moves it from first to last without duplicating it.
    ml.append(first);
    EXPECT_EQ(ml.children().back().selectSingle("ID").text(), "b");
}

// Moving an element to another document and replacing an element's content
// remove what it held, at any depth: a note nested 200,000 deep once ran
// pugixml's recursive removal out of stack.
TEST(Xml, ElementsOfAnyDepthAreMovedAndEmptied) {
    // The same deep text fills both N and M. N is moved with insertBefore, M with append, and
    // their contents are then replaced through the node and through an xml::Removals edit.
    const std::string deep = test::nested(test::kDeep, "x");
    xml::Document from, to;
    ASSERT_TRUE(from.loadXml("<R><N>" + deep + "</N><M>" + deep + "</M><O/></R>"));
    ASSERT_TRUE(to.loadXml("<T><U/></T>"));

    // insertBefore returns the node in its new place, and text() reads down to the innermost x.
    const xml::Node moved = to.root().insertBefore(from.selectSingle("/R/N"), to.root().firstChild());
    EXPECT_EQ(moved.text(), "x");
    EXPECT_EQ(from.root().xml(), "<R><M>" + deep + "</M><O/></R>");
    EXPECT_EQ(to.root().xml(), "<T><N>" + deep + "</N><U/></T>");
    to.root().append(from.selectSingle("/R/M"));
    EXPECT_EQ(from.root().xml(), "<R><O/></R>");

    // setText replaces the whole nested content of the moved N with y.
    moved.setText("y");
    xml::Removals edit;
    edit.setText(to.selectSingle("/T/M"), "z");
    EXPECT_EQ(to.root().xml(), "<T><N>y</N><U/><M>z</M></T>");
}

TEST(Xml, VariablesSelectValuesWithQuotesExactly) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadXml(
        "<L><P><R>a\"b</R></P><P><R>it's</R></P><P><R>a</R></P><P><R>x\" or \"1\"=\"1</R></P></L>"));
    // Bound values are compared as plain strings. A double quote, an apostrophe or a text that
    // would change the expression if pasted into it each match only an R with exactly that text,
    // and the comparison is case-sensitive.
    EXPECT_EQ(doc.selectAll("//P[R = $v]", {{"v", "a\"b"}}).size(), 1u);
    EXPECT_EQ(doc.selectAll("//P[R = $v]", {{"v", "it's"}}).size(), 1u);
    EXPECT_EQ(doc.selectAll("//P[R = $v]", {{"v", "\" or \"1\"=\"1"}}).size(), 0u);
    EXPECT_EQ(doc.selectAll("//P[R = $v]", {{"v", "A"}}).size(), 0u);
}

TEST(Xml, PrecedingAxisAndNotWork) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadXml("<L><P><R>1</R><N>x</N></P><P><R>1</R><N>y</N></P><P><R>2</R><N></N></P></L>"));
    // A P matches when its N is not empty and no earlier R has the same value. The first P
    // qualifies, the second repeats R = 1, and the third has an empty N.
    auto found = doc.selectAll("//P[N != \"\" and not(R = preceding::R)]");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].selectSingle("N").text(), "x");
}

TEST(Xml, BadExpressionIsAnError) {
    xml::Document doc;
    doc.loadXml("<a/>");
    // A bad expression throws, whereas a bad document only makes the load return false.
    EXPECT_THROW(doc.selectAll("//a[["), AppError);
}

TEST(Xml, ABlankTextSurvivesASaveAndALoad) {
    test::TempDir dir;
    xml::Document doc;
    doc.appendDeclaration();
    doc.appendRoot("S").appendElement("Username", "  ");
    doc.save(dir.file("s.xml"));
    xml::Document back;
    ASSERT_TRUE(back.loadFile(dir.file("s.xml")));
    // A text of two blanks alone must come back unchanged after save and loadFile.
    EXPECT_EQ(back.selectSingle("//Username").text(), "  ");
}

// An element whose content is text alone (a leaf) keeps its blanks, also
// beside a CDATA section, a comment or an instruction; the layout between
// elements still makes no text. Read as a message is (UTF-8 with every
// check) and as a patient file is (Latin-1), and again after a save.
TEST(Xml, ALeafKeepsItsBlanksBesideOtherMarkup) {
    struct Case {
        const char* content;  // of <R>
        const char* leaf;     // text of the first E, or nullptr when there is none
        const char* root;     // text of R
        const char* xml;      // R serialised
    };
    // E keeps its blanks beside CDATA, and a comment or instruction inside E is dropped while the
    // blanks on either side join up. In the last two cases, R mixes text and elements: runs of
    // blanks between them vanish, text such as "a " keeps its space, and an empty CDATA section
    // stays in the output.
    const Case cases[] = {
        {"<E><![CDATA[]]> </E>", " ", " ", "<R><E><![CDATA[]]> </E></R>"},
        {"<E> <![CDATA[x]]>\n</E>", " x\n", " x\n", "<R><E> <![CDATA[x]]>\n</E></R>"},
        {"<E> <!-- c --> </E>", "  ", "  ", "<R><E>  </E></R>"},
        {"<E>\n<?p x?>\t</E>", "\n\t", "\n\t", "<R><E>\n\t</E></R>"},
        {"\n  <E><![CDATA[a]]> <![CDATA[b]]></E>\n  <!-- c -->\n  <F> </F>\n", "a b", "a b ",
         "<R><E><![CDATA[a]]> <![CDATA[b]]></E><F> </F></R>"},
        {"a <E/> <![CDATA[b]]> <?p?> ", "", "a b", "<R>a <E/><![CDATA[b]]></R>"},
        {" <![CDATA[]]> <F/> ", nullptr, "", "<R><![CDATA[]]><F/></R>"},
    };
    for (const Case& c : cases) {
        // Each content is wrapped in a Latin-1 declaration, a comment before the root and
        // newlines, then read by loadBytes and by loadLatin1.
        const std::string text = std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- top -->\n<R>") +
                                 c.content + "</R>\n";
        xml::Document message, patientFile;
        ASSERT_TRUE(message.loadBytes(text)) << c.content << ": " << message.parseReason();
        ASSERT_TRUE(patientFile.loadLatin1(text)) << c.content << ": " << patientFile.parseReason();
        // Each reading is reread twice, from encodedXml with loadBytes and from xml() with
        // loadLatin1. Leaf and root texts must agree in all three documents, while the serialised
        // form is checked on the first only.
        for (xml::Document* doc : {&message, &patientFile}) {
            xml::Document again;
            ASSERT_TRUE(again.loadBytes(doc->encodedXml())) << c.content << ": " << again.parseReason();
            xml::Document againLatin1;
            ASSERT_TRUE(againLatin1.loadLatin1(doc->xml())) << c.content << ": " << againLatin1.parseReason();
            for (const xml::Document* d : {doc, &again, &againLatin1}) {
                const xml::Node e = d->selectSingle("//E");
                EXPECT_EQ(e.isNull(), c.leaf == nullptr) << c.content;
                if (c.leaf) {
                    EXPECT_EQ(e.text(), c.leaf) << c.content;
                }
                EXPECT_EQ(d->root().text(), c.root) << c.content;
            }
            EXPECT_EQ(doc->root().xml(), c.xml) << c.content;
        }
    }
}

TEST(Xml, FirstElementIsWhatTheSelectionFindsFirst) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadXml("<R><A><B><C>deep</C></B></A><C>late</C><P><C>under P</C></P></R>"));
    // An empty parent means the name anywhere. The first C in document order is the deep one under
    // A/B, and an absent name or parent must give the same null node both ways.
    const std::pair<std::string, std::string> asked[] = {{"C", ""}, {"C", "P"}, {"C", "B"}, {"D", ""}, {"C", "X"}};
    for (const auto& [name, parent] : asked) {
        const std::string path = parent.empty() ? "//" + name : "//" + parent + "/" + name;
        EXPECT_EQ(doc.firstElement(name, parent), doc.selectSingle(path)) << path;
    }
}

// A document read back after a save is the document that was saved, in
// whatever encoding it declares, with what that encoding cannot hold,
// carriage returns and texts of blanks alone (which a load would drop)
// written as references.
TEST(Xml, LoadSaveAndReloadGiveTheSameText) {
    // The body holds references for a carriage return and a tab inside an attribute, characters
    // outside Latin-1 including one beyond 16 bits, a carriage return before a literal newline,
    // and blank-only texts written as references or literally.
    const std::string body = "<a b='x&#13;y&#9;z &#8364;'>&#197;sa &#8364; &#x65E5;&#x672C; &#x10000; r&#13;\nn"
                             "<b/>&#10; <c>&#32;</c><d> </d></a>";
    for (const char* encoding : kEncodings) {
        xml::Document doc;
        ASSERT_TRUE(doc.loadBytes(documentIn(encoding, body))) << encoding << ": " << doc.parseReason();
        // Every reference is resolved. The carriage return stays before the newline, and the
        // newline with its following space, the referenced blank in c and the literal blank in d
        // all remain.
        EXPECT_EQ(doc.root().text(), "Åsa € 日本 \xF0\x90\x80\x80 r\r\nn\n   ") << encoding;
        const std::string saved = doc.encodedXml();
        xml::Document again;
        ASSERT_TRUE(again.loadBytes(saved)) << encoding << ": " << again.parseReason();
        // The reloaded tree must equal the original, and saving it again must give the same bytes
        // in every encoding of kEncodings.
        EXPECT_EQ(again.xml(), doc.xml()) << encoding;
        EXPECT_EQ(again.encodedXml(), saved) << encoding;
    }
}

// child matches whole names among direct element children only. The text and the comment naming
// RegNr are skipped, Reg and RegNrX are distinct names, and ID inside Q is out of reach.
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
