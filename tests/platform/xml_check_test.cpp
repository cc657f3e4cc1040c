#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "encoded_text.h"
#include "platform/xml.h"

using namespace vistrel;
using test::documentIn;
using test::kEncodings;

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

// The tree is checked only when a tag could show it something: a problem
// of the tree is found whichever tag holds it, however it is laid out, and
// a ':' or '=' inside a value is no name.
TEST(Xml, ATagThatOnlyTheTreeShowsWrongIsFoundAnywhere) {
    const char* bad[] = {
        "<r><a b='1' b='2'/><c/><d>x</d></r>",
        "<r><c/><a b = \"1\"\n\tb\t=\t\"2\"></a></r>",
        "<r xmlns='urn:r'><a b='1' c='2' b='3'/></r>",
        "<r><c/><p:a/></r>",
        "<r a='1'><b/><c x:y='2'/></r>",
        "<r><a b='x:y'/><c:d/></r>",
    };
    for (const char* text : bad) {
        xml::Document doc;
        EXPECT_FALSE(doc.loadBytes(text)) << text;
        EXPECT_EQ(doc.parseErrorCode(), xml::parse::kNotWellFormed) << text;
    }
    for (const char* text : {"<r xmlns='urn:r'><a b='x:y=z'/><c d=\"=\"/></r>", "<r><a b='1'/><a b='1'/></r>"}) {
        xml::Document doc;
        EXPECT_TRUE(doc.loadBytes(text)) << text << ": " << doc.parseReason();
    }
}
