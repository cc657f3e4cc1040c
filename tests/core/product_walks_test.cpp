/*
 * Checks that the hand-written walks NotedProducts and ProductsByChecked return exactly the nodes,
 * in the same order, that the matching XPath selections return through the XML engine. load wraps
 * each body in a Patient root with an empty PatientData before parsing, and expectSameAsQuery
 * compares the four selections one after another. One test pins which noted entries are kept. One
 * runs hand-picked edge cases. One runs documents built by a seeded Generator, and it prints every
 * failing body.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/patient_file.h"

using namespace vistrel;

namespace {

// The selection that NotedProducts stands for, run by the XPath engine.
constexpr const char* kNotedQuery =
    "//Product[(ExtendedMedicalInfo != \"\" or Allergic = 1) and (not(RegNr = preceding::RegNr))]";

// A parse failure is reported with the parser's reason and the body, but the test goes on. The
// returned document is then compared as it stands.
xml::Document load(const std::string& body) {
    xml::Document doc;
    EXPECT_TRUE(doc.loadXml("<Patient><PatientData/>" + body + "</Patient>")) << doc.parseReason() << body;
    return doc;
}

// Nodes are compared with ==, so both the count and the order must match. An ASSERT failure
// returns only from this helper, so the later selections in expectSameAsQuery are still compared.
void expectSame(const std::vector<xml::Node>& fast, const std::vector<xml::Node>& slow,
                const std::string& what) {
    ASSERT_EQ(fast.size(), slow.size()) << what;
    for (std::size_t i = 0; i < fast.size(); ++i)
        ASSERT_TRUE(fast[i] == slow[i]) << what;
}

// The walks of the patient file against the selections they stand for.
void expectSameAsQuery(const xml::Document& doc, const std::string& what) {
    expectSame(patient::NotedProducts(doc), doc.selectAll(kNotedQuery), what);
    // A single call yields all three lists. all must equal every Product in document order,
    // including nested products and those lying outside a MedicalList.
    const patient::CurrentAndNotCurrent byChecked = patient::ProductsByChecked(doc);
    expectSame(byChecked.current, doc.selectAll("//Product[Checked = \"1\"]"), what);
    expectSame(byChecked.notCurrent, doc.selectAll("//Product[Checked = \"0\"]"), what);
    expectSame(byChecked.all, doc.selectAll("//Product"), what);
}

// Builds random patient bodies from a fixed seed: a MedicalList of 0 to 25 products, with History
// blocks sometimes before and after it. Values come from small pools of padded, CDATA,
// markup-bearing, empty and numeric-looking variants. These make the walks match the engine's
// string and number comparisons.
class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    // Every piece comes from the same rng_ in a fixed order. Adding, removing or reordering a draw
    // changes the document each seed produces.
    std::string document() {
        std::string out;
        if (chance(10))  // history entries before the list also precede its products
            out += "<History>" + repeat(pick(3), [&] { return history(); }) + "</History>";
        out += "<MedicalList>" + repeat(pick(25), [&] { return product(0); }) + "</MedicalList>";
        if (chance(30))
            out += "<History>" + repeat(pick(3), [&] { return history(); }) + "</History>";
        return out;
    }

private:
    std::mt19937 rng_;

    // Both ends are inclusive, so pick(25) gives 0 to 25 and pick(3) gives 0 to 3.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n)(rng_); }
    // pick(99) is uniform over the 100 values 0..99, so chance(10) holds for 10 of them, that is
    // 10 percent.
    bool chance(int percent) { return pick(99) < percent; }
    template <typename F>
    std::string repeat(int n, F f) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += f();
        return out;
    }
    // Picks an index from 0 to size-1, so the list must not be empty. A value listed twice, such
    // as "" in note, is twice as likely.
    std::string of(const std::vector<std::string>& values) {
        return values[static_cast<std::size_t>(pick(static_cast<int>(values.size()) - 1))];
    }
    std::string element(const std::string& name, const std::string& text) {
        return "<" + name + ">" + text + "</" + name + ">";
    }

    // Some values equal another only after trimming or as numbers (" 5001", "05001"). One is
    // wrapped in CDATA, and one has its text split by a child element. The walk must compare the
    // same string value the engine does.
    std::string regNr() {
        return of({"5001", "5002", "5003", "", " 5001", "05001", "<![CDATA[5002]]>", "50<b>01</b>"});
    }
    // These are variants around 1, with padding, signs, decimals, an exponent, repeats and
    // non-numbers. The walk must read each one as the engine's Allergic = 1 does.
    std::string allergic() {
        return of({"1", "0", " 1 ", "1.0", "x", "", "01", "-1", "+1", "1e0", ".5", "1.", "\n1\n", "1 1",
                   "\t1", "-", ".", "1.000", "2"});
    }
    std::string note() { return of({"", "", "n", " ", "<i/>", "<i>t</i>", "<![CDATA[]]>"}); }

    std::string history() {
        return "<AllergicHistory>" + element("RegNr", regNr()) + "<AllergicStatusHistory>1</AllergicStatusHistory>"
               "</AllergicHistory>";
    }

    // depth allows one level of nesting: a depth-0 product may hold one nested product, which
    // holds none. Each child kind appears 0, 1 or 2 times. For example, regNrs is 0 when the first
    // chance(10) holds, otherwise 2 when the second holds, otherwise 1.
    std::string product(int depth) {
        std::string out = "<Product><ID>x</ID>";
        const int regNrs = chance(10) ? 0 : chance(10) ? 2 : 1;
        for (int i = 0; i < regNrs; ++i)
            out += element("RegNr", regNr());
        // This RegNr is not a direct child, so it must not count in the product's own RegNr test.
        // preceding::RegNr still finds it for every later product.
        if (chance(5))
            out += "<Extra>" + element("RegNr", regNr()) + "</Extra>";
        const int notes = chance(15) ? 0 : chance(10) ? 2 : 1;
        for (int i = 0; i < notes; ++i)
            out += element("ExtendedMedicalInfo", note());
        const int flags = chance(15) ? 0 : chance(10) ? 2 : 1;
        for (int i = 0; i < flags; ++i)
            out += element("Allergic", allergic());
        const int checks = chance(10) ? 0 : chance(10) ? 2 : 1;
        for (int i = 0; i < checks; ++i)
            out += element("Checked", of({"1", "0", "1", "0", " 1", "", "01", "<![CDATA[1]]>", "<b>0</b>"}));
        // The parent's RegNr elements are preceding nodes for the nested product. The nested
        // product's RegNr is a descendant of the parent, not a preceding node, so it does not
        // affect the parent.
        if (depth == 0 && chance(3))
            out += product(1);
        return out + "</Product>";
    }
};

}  // namespace

// Traced: entry 1 is the first A and has a note, so it stays, and entry 2, a later A, is dropped.
// Entry 3, the first B, has an empty note and Allergic 0, and entry 4 is a later B, so no B
// appears. " 1 " and "1.0" read as 1 (entries 5 and 8), while "x" does not (entry 9). Entries 6
// and 7 have no RegNr, so nothing precedes them as a match and both stay.
TEST(NotedProducts, FindsTheNewestEntryOfEachNotedMedicine) {
    const xml::Document doc = load(
        "<MedicalList>"
        "<Product><ID>1</ID><RegNr>A</RegNr><ExtendedMedicalInfo>n</ExtendedMedicalInfo><Allergic>0</Allergic></Product>"
        "<Product><ID>2</ID><RegNr>A</RegNr><ExtendedMedicalInfo>n</ExtendedMedicalInfo><Allergic>1</Allergic></Product>"
        "<Product><ID>3</ID><RegNr>B</RegNr><ExtendedMedicalInfo/><Allergic>0</Allergic></Product>"
        "<Product><ID>4</ID><RegNr>B</RegNr><ExtendedMedicalInfo>n</ExtendedMedicalInfo><Allergic>0</Allergic></Product>"
        "<Product><ID>5</ID><RegNr>C</RegNr><ExtendedMedicalInfo/><Allergic> 1 </Allergic></Product>"
        "<Product><ID>6</ID><ExtendedMedicalInfo>n</ExtendedMedicalInfo></Product>"
        "<Product><ID>7</ID><ExtendedMedicalInfo>n</ExtendedMedicalInfo></Product>"
        "<Product><ID>8</ID><RegNr>D</RegNr><Allergic>1.0</Allergic></Product>"
        "<Product><ID>9</ID><RegNr>E</RegNr><Allergic>x</Allergic></Product>"
        "</MedicalList>");
    std::vector<std::string> ids;
    for (const xml::Node& n : patient::NotedProducts(doc))
        ids.push_back(n.child("ID").text());
    // B's newest entry has no note: B is not listed although an older one has.
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "5", "6", "7", "8"}));
}

// Nothing is pinned here: whatever the XPath returns is the expected result. The cases cover an
// empty body, a childless product, RegNr before the list, nested products, repeated child
// elements, empty RegNr, and Products or Checked outside a MedicalList.
TEST(ProductWalks, AgreeWithTheSelectionOnOddCases) {
    const std::string cases[] = {
        "",
        "<MedicalList/>",
        "<MedicalList><Product/></MedicalList>",
        "<History><AllergicHistory><RegNr>A</RegNr></AllergicHistory></History>"
        "<MedicalList><Product><RegNr>A</RegNr><Allergic>1</Allergic></Product></MedicalList>",
        "<MedicalList><Product><RegNr>A</RegNr><Allergic>1</Allergic>"
        "<Product><RegNr>A</RegNr><Allergic>1</Allergic></Product></Product></MedicalList>",
        "<MedicalList><Product><Allergic>1</Allergic><RegNr>A</RegNr><RegNr>B</RegNr></Product>"
        "<Product><Allergic>1</Allergic><RegNr>C</RegNr><RegNr>B</RegNr></Product></MedicalList>",
        "<MedicalList><Product><RegNr/><Allergic>1</Allergic></Product>"
        "<Product><RegNr></RegNr><Allergic>1</Allergic></Product></MedicalList>",
        "<MedicalList><Product><Allergic>0</Allergic><Allergic>1</Allergic>"
        "<ExtendedMedicalInfo/><ExtendedMedicalInfo>x</ExtendedMedicalInfo></Product></MedicalList>",
        "<RegNr>A</RegNr><MedicalList><Product><RegNr>A</RegNr><Allergic>1</Allergic></Product></MedicalList>",
        "<MedicalList><Product><Checked>0</Checked><Checked>1</Checked>"
        "<Product><Checked>1</Checked></Product></Product><Checked>1</Checked></MedicalList>",
        // Products outside the lists under the root count where they stand.
        "<Product><Checked>1</Checked></Product><MedicalList><Product><Checked>1</Checked></Product></MedicalList>",
        "<MedicalList><Product><Checked>1</Checked></Product></MedicalList>"
        "<History><Product><Checked>1</Checked></Product></History>",
        "<MedicalList><Product><Checked>0</Checked></Product><Other><Product><Checked>1</Checked></Product></Other>"
        "<Product><Checked>0</Checked></Product></MedicalList>",
        "<MedicalList><Product><Checked>1</Checked></Product></MedicalList><Checked>1</Checked>"
        "<MedicalList><Product><Checked>0</Checked></Product><Product><Checked>1</Checked></Product></MedicalList>",
    };
    for (const std::string& c : cases)
        expectSameAsQuery(load(c), c);
}

// The seed loop gives 400 documents that repeat from run to run with the same standard library. A
// failing body is printed in the message.
TEST(ProductWalks, AgreeWithTheSelectionOnGeneratedFiles) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        Generator gen(seed);
        const std::string body = gen.document();
        expectSameAsQuery(load(body), body);
    }
}
