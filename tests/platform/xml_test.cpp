#include <gtest/gtest.h>

#include <iconv.h>

#include <string_view>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/xml.h"
#include "patient_xml.h"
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

// Moving an element to another document and replacing an element's content
// remove what it held, at any depth: a note nested 200,000 deep once ran
// pugixml's recursive removal out of stack.
TEST(Xml, ElementsOfAnyDepthAreMovedAndEmptied) {
    const std::string deep = test::nested(test::kDeep, "x");
    xml::Document from, to;
    ASSERT_TRUE(from.loadXml("<R><N>" + deep + "</N><M>" + deep + "</M><O/></R>"));
    ASSERT_TRUE(to.loadXml("<T><U/></T>"));

    const xml::Node moved = to.root().insertBefore(from.selectSingle("/R/N"), to.root().firstChild());
    EXPECT_EQ(moved.text(), "x");
    EXPECT_EQ(from.root().xml(), "<R><M>" + deep + "</M><O/></R>");
    EXPECT_EQ(to.root().xml(), "<T><N>" + deep + "</N><U/></T>");
    to.root().append(from.selectSingle("/R/M"));
    EXPECT_EQ(from.root().xml(), "<R><O/></R>");

    moved.setText("y");
    xml::Removals edit;
    edit.setText(to.selectSingle("/T/M"), "z");
    EXPECT_EQ(to.root().xml(), "<T><N>y</N><U/><M>z</M></T>");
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

// Whatever stands before it (a document type with an odd internal subset,
// comments and instructions holding quotes and '>'), a document gets the
// same checks: a document type read otherwise than the parser reads it
// would let a reference to a control character into the text, where no
// save could write it back.
TEST(Xml, TheRulesHoldWhateverComesFirst) {
    const char* const fine[] = {
        "",
        "<?xml version='1.0'?>",
        "<!-- \" > ' -->",
        "<?x \" > ' ?>",
        "<!DOCTYPE S [<!ENTITY x '<?x \"?>'>]>",
        "<!DOCTYPE S [<!-- \"?> ' -->]>",
        "<!DOCTYPE S [<?x \"?>]>",
        "<!DOCTYPE S SYSTEM \"a>b\" [<!ELEMENT S ANY> %e; ]>",
    };
    const char* const badBodies[] = {
        "<S>&#5;</S>",
        "<S a=\"&#5;\"/>",
        "<S><!-- \" > --><T a='&#x1F;'/></S>",
        "<S><?p \" > ?>&#5;</S>",
        "<S><![CDATA[\" >]]>&#xFFFE;</S>",
        "<S>&foo;</S>",
        "<S a=\"<\"/>",
        "<S>]]></S>",
        "<S><!-- -- --></S>",
        "<S/><!DOCTYPE S>",
    };
    // Subsets that pugixml could end elsewhere than the grammar does, and
    // what the grammar does not allow there.
    const char* const badPrologs[] = {
        "<!DOCTYPE S [<!E <?x \"?>\"x\">]>",
        "<!DOCTYPE S [<!ENTITY x <?x \"?>\"x\">]>",
        "<!DOCTYPE S [<!ENTITY x 'y' <!-- > -->>]>",
        "<!DOCTYPE S [%a\"b;]>",
        "<!DOCTYPE S [<!-- a -- b -->]>",
        "<!DOCTYPE S [<?xml version='1.0'?>]>",
        "<!DOCTYPE S><!DOCTYPE S>",
    };
    for (const char* prolog : fine) {
        xml::Document doc;
        EXPECT_TRUE(doc.loadBytes(std::string(prolog) + "<S>x</S>")) << prolog << ": " << doc.parseReason();
        for (const char* body : badBodies) {
            xml::Document bad;
            EXPECT_FALSE(bad.loadBytes(std::string(prolog) + body)) << prolog << body;
            EXPECT_FALSE(bad.parseReason().empty()) << prolog << body;
        }
    }
    for (const char* prolog : badPrologs) {
        for (const char* body : {"<S>x</S>", "<S>&#5;</S>", "<S a='&#5;'/>"}) {
            xml::Document bad;
            EXPECT_FALSE(bad.loadBytes(std::string(prolog) + body)) << prolog << body;
        }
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
        const std::string text = std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- top -->\n<R>") +
                                 c.content + "</R>\n";
        xml::Document message, patientFile;
        ASSERT_TRUE(message.loadBytes(text)) << c.content << ": " << message.parseReason();
        ASSERT_TRUE(patientFile.loadLatin1(text)) << c.content << ": " << patientFile.parseReason();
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

TEST(Xml, FirstElementIsWhatTheSelectionFindsFirst) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadXml("<R><A><B><C>deep</C></B></A><C>late</C><P><C>under P</C></P></R>"));
    const std::pair<std::string, std::string> asked[] = {{"C", ""}, {"C", "P"}, {"C", "B"}, {"D", ""}, {"C", "X"}};
    for (const auto& [name, parent] : asked) {
        const std::string path = parent.empty() ? "//" + name : "//" + parent + "/" + name;
        EXPECT_EQ(doc.firstElement(name, parent), doc.selectSingle(path)) << path;
    }
}

namespace {

// The UTF-8 text in another encoding, through the system's converter.
std::string encodedAs(const std::string& utf8, const char* encoding) {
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
std::string documentIn(const char* encoding, const std::string& body) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) + "\"?>" + body;
    if (std::string_view(encoding) == "UTF-16")
        return "\xFF\xFE" + encodedAs(text, "UTF-16LE");
    return encodedAs(text, encoding);
}

const char* const kEncodings[] = {"UTF-8",      "UTF-16",     "UTF-16BE", "UTF-32LE", "ISO-8859-1",
                                  "ISO-8859-15", "windows-1252", "KOI8-R", "IBM037"};

}  // namespace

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

// The declaration is read by the rules of XML, in every encoding.
TEST(Xml, AMalformedDeclarationIsRefused) {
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
        for (const char* encoding : {"UTF-8", "UTF-16LE"}) {
            xml::Document doc;
            EXPECT_FALSE(doc.loadBytes(encodedAs(text, encoding))) << encoding << ": " << text;
        }
        xml::Document doc;
        EXPECT_FALSE(doc.loadXml(text)) << text;
    }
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

// Every encoding the system's converter knows is read; the others are
// refused with a reason that names them, as is a declaration that names an
// encoding the bytes are not in.
TEST(Xml, EncodingsAreReadOrRefusedByName) {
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
            EXPECT_NE(doc.parseReason().find(std::string("\"") + c.encoding + "\""), std::string::npos)
                << c.encoding << ": " << doc.parseReason();
        }
    }
}

// A document declared in UTF-16 is saved in UTF-16, with the byte-order
// mark, and one in another encoding in that encoding.
TEST(Xml, SavedBytesAreInTheDeclaredEncoding) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadBytes(documentIn("UTF-16", "<a>Å</a>")));
    EXPECT_EQ(doc.encodedXml(), "\xFF\xFE" + encodedAs("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>Å</a>",
                                                          "UTF-16LE"));
    xml::Document latin9;
    ASSERT_TRUE(latin9.loadBytes(documentIn("ISO-8859-15", "<a>€ &#26085;</a>")));
    EXPECT_EQ(latin9.encodedXml(), "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><a>\xa4 &#26085;</a>");
    // windows-1252 writes its own letters as their bytes, in names too.
    const std::string cp1252 =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a\x89 b=\"\x80\">\x80 \x81 \xe5 &#26085;</a\x89>";
    xml::Document windows;
    ASSERT_TRUE(windows.loadBytes(cp1252)) << windows.parseReason();
    EXPECT_EQ(windows.encodedXml(), cp1252);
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
