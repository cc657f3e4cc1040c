/*
 * Tests BuildNefXML, which turns a parsed prescription message into a VnrCheck document with one
 * Product per prescription item. Time-dependent values come from a fixed clock. Each test loads a
 * fixture message, often edited with withText or without, builds the list, and checks the Product
 * children by name, order and text. Failures are checked by error number through failingBuild. The
 * tests cover the order of an entry's children, when the interval pair appears, which sources are
 * required, how RegNr and Str are derived, and the message without items.
 */
#include <gtest/gtest.h>

#include "import/prescription.h"
#include "import_support.h"

using namespace vistrel;
using namespace vistrel::test;
using import::BuildNefXML;

namespace {

// Parses raw fixture bytes. A failed parse is recorded as a non-fatal failure with the parser's
// reason, and the document is still returned, so the expectations that follow report what went
// wrong.
xml::Document message(const std::string& text) {
    xml::Document doc;
    EXPECT_TRUE(doc.loadBytes(text)) << doc.parseReason();
    return doc;
}

// One fixed clock is shared by most tests, so every value derived from the clock is the same on
// each run.
const FixedClock kClock{DateTime{2024, 3, 5, 14, 5, 33}};

// Flattens a Product into (name, text) pairs in document order. One EXPECT_EQ then checks which
// children exist and their exact sequence: a missing, extra or reordered child changes the vector.
std::vector<std::pair<std::string, std::string>> entry(const xml::Node& product) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const xml::Node& c : product.children())
        out.emplace_back(c.name(), c.text());
    return out;
}

// Runs the build only for its failure. The built document is discarded, and the error number
// raised inside errorOf is what callers compare with the err:: constants.
int failingBuild(const std::string& text) {
    return test::errorOf([&] { BuildNefXML(message(text), kClock); });
}

}  // namespace

// The first entry shows the full layout: 26 children in a fixed order. ID joins the set id and the
// item id with an underscore, so PS-4711 and item a give PS-4711_a. Str joins number and unit with
// a blank, so 500 and mg give "500 mg". The note and taken-out fields start empty.
TEST(BuildNefXML, EntryHasEveryChildInOrderWithItsSource) {
    xml::Document list = BuildNefXML(message(fixture("three_items.xml")), kClock);
    // rfind(prefix, 0) == 0 is a starts-with test. The output must open with the ISO-8859-1
    // declaration followed at once by the root element, with nothing between them.
    EXPECT_EQ(list.xml().rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><VnrCheck>", 0), 0u);
    std::vector<xml::Node> products = list.selectAll("/VnrCheck/Product");
    // ASSERT stops the test here if fewer than three entries came out, before products[1] and
    // products[2] are indexed.
    ASSERT_EQ(products.size(), 3u);
    EXPECT_EQ(entry(products[0]), (std::vector<std::pair<std::string, std::string>>{
                                      {"ID", "PS-4711_a"},
                                      {"Vnr", "014928"},
                                      {"RegNr", "8044"},
                                      {"ProductName", "Alvedon"},
                                      {"CompanyName", "GlaxoSmithKline"},
                                      {"Form", "Filmdragerad tablett"},
                                      {"Str", "500 mg"},
                                      {"ATCcode", "N02BE01"},
                                      {"SubstitutionType", ""},
                                      {"CareCoverageType", "F"},
                                      {"NumberOfPackages", "1"},
                                      {"PackageSize", "100 st"},
                                      {"UnstructuredDosageAdmin", "1-2 tabletter vid behov, högst 8 per dygn"},
                                      {"DispensingRepeatNumber", "1"},
                                      {"PrescribedBy", "Karin Lindqvist"},
                                      {"PrescribedTimestamp", "2024-03-05T09:12:45"},
                                      {"Checked", "1"},
                                      {"ExtendedMedicalInfo", ""},
                                      {"ExtendedMedicalInfoBy", ""},
                                      {"ExtendedMedicalInfoTimestamp", ""},
                                      {"InsertedBy", "Karin Lindqvist"},
                                      {"InsertedTimestamp", "2024-03-05T09:12:45"},
                                      {"TakenOutBy", ""},
                                      {"TakenOutTimestamp", ""},
                                      {"Allergic", "0"},
                                      {"AllergicHistory", "0"},
                                  }));
    // Message order; each item's own sources; the third has no dosage text.
    EXPECT_EQ(field(products[1], "ID"), "PS-4711_b");
    // The second item has its own strength and package count, so values must come from each item
    // and not from the first one.
    EXPECT_EQ(field(products[1], "Str"), "2,5 mg");
    EXPECT_EQ(field(products[1], "NumberOfPackages"), "2");
    EXPECT_EQ(field(products[2], "ID"), "PS-4711_c");
    EXPECT_EQ(field(products[2], "UnstructuredDosageAdmin"), "");
    // Even without dosage text the element is still written, empty, so an entry without an
    // interval always keeps 26 children.
    EXPECT_EQ(products[2].children().size(), 26u);
}

// The interval pair appears only when the repeat number, read as a number, is above one. "01"
// counts as 1 and "0" as none, so neither gets an interval, while "1,5" does.
TEST(BuildNefXML, IntervalOnlyWhenDispensedMoreThanOnce) {
    struct Case {
        std::string repeat;
        bool interval;
    } cases[] = {{"1", false}, {"01", false}, {"0", false}, {"2", true}, {"1,5", true}, {"3", true}};
    const std::string base = fixture("repeat_dispensing.xml");
    for (const Case& c : cases) {
        // All cases share one test, so the trace labels each failure with the repeat text that
        // caused it.
        SCOPED_TRACE(c.repeat);
        // Each case starts from the unedited fixture with only the repeat text replaced, so cases
        // cannot affect each other.
        xml::Document list = BuildNefXML(message(withText(base, "DispensingRepeatNumber", c.repeat)), kClock);
        xml::Node p = list.selectSingle("//Product");
        std::vector<std::string> names = childNames(p);
        // TimeValue and TimeUnit add two children (26 + 2 = 28). They sit directly after
        // DispensingRepeatNumber at index 13, which pushes PrescribedBy from index 14 to 16.
        ASSERT_EQ(names.size(), c.interval ? 28u : 26u);
        EXPECT_EQ(names[13], "DispensingRepeatNumber");
        // The repeat text is copied as written: "01" stays "01" and is not normalised to "1".
        EXPECT_EQ(field(p, "DispensingRepeatNumber"), c.repeat);
        if (c.interval) {
            EXPECT_EQ(names[14], "TimeValue");
            EXPECT_EQ(names[15], "TimeUnit");
            EXPECT_EQ(names[16], "PrescribedBy");
            // The interval values are taken from the fixture's TimeInterval as they stand.
            EXPECT_EQ(field(p, "TimeValue"), "90");
            EXPECT_EQ(field(p, "TimeUnit"), "d");
        } else {
            EXPECT_EQ(names[14], "PrescribedBy");
        }
    }
}

// With a repeat of 1, the whole TimeInterval can be missing and the build still succeeds, so it is
// not read at all. The unedited fixture does need an interval, and there a missing TimeValue or
// TimeUnit fails with kObjectNotSet.
TEST(BuildNefXML, IntervalIsReadOnlyWhenNeeded) {
    const std::string once = withText(fixture("repeat_dispensing.xml"), "DispensingRepeatNumber", "1");
    EXPECT_EQ(BuildNefXML(message(without(once, "TimeInterval")), kClock).selectSingle("//Product").children().size(),
              26u);
    const std::string thrice = fixture("repeat_dispensing.xml");
    EXPECT_EQ(failingBuild(without(thrice, "TimeValue")), err::kObjectNotSet);
    EXPECT_EQ(failingBuild(without(thrice, "TimeUnit")), err::kObjectNotSet);
}

// Empty text, words and two numbers separated by a blank all fail with kTypeMismatch. None of them
// is taken as zero or one.
TEST(BuildNefXML, NumberOfDispensingsThatIsNoNumberFailsWith13) {
    for (const std::string repeat : {"", "ja", "1 2", "två"})
        EXPECT_EQ(failingBuild(withText(fixture("repeat_dispensing.xml"), "DispensingRepeatNumber", repeat)),
                  err::kTypeMismatch)
            << repeat;
}

TEST(BuildNefXML, EveryRequiredSourceMissingFailsWith91) {
    const std::string three = fixture("three_items.xml");
    // Item-level elements are taken from the second item, so a source found
    // elsewhere in the message cannot stand in for the item's own.
    for (const char* name : {"PrescriptionItemId", "ProductId", "RegNr", "Pnmn", "Tknm", "Berf", "Strnum", "Strenh",
                             "Atccode", "CareCoverageType", "NumberOfPackages", "Forpstl",
                             "DispensingRepeatNumber"})
        EXPECT_EQ(failingBuild(without(three, name, 1)), err::kObjectNotSet) << name;
    // These are removed at their first occurrence in the message. Their absence alone must fail
    // the build.
    for (const char* name : {"PrescriptionSetId", "Name", "IssueDateAndTimeOfMessage"})
        EXPECT_EQ(failingBuild(without(three, name)), err::kObjectNotSet) << name;
}

// An empty RegNr is replaced by the clock as year, month, day, hour, minute and second in digits:
// DateTime{2008, 12, 1, 9, 5, 3} gives 20081201090503. Items 0 and 2 are emptied and get the same
// stamp, because the clock does not move; item 1 keeps its own 12150.
TEST(BuildNefXML, EmptyRegNrTakesTheClocksDateAndTime) {
    std::string text = withText(fixture("three_items.xml"), "RegNr", "", 0);
    text = withText(text, "RegNr", "", 2);
    xml::Document list = BuildNefXML(message(text), FixedClock{DateTime{2008, 12, 1, 9, 5, 3}});
    std::vector<xml::Node> products = list.selectAll("//Product");
    EXPECT_EQ(field(products[0], "RegNr"), "20081201090503");
    EXPECT_EQ(field(products[1], "RegNr"), "12150");
    EXPECT_EQ(field(products[2], "RegNr"), "20081201090503");

    // A RegNr of blanks is not empty: it stands as it is.
    xml::Document blank = BuildNefXML(message(withText(fixture("three_items.xml"), "RegNr", " ", 1)),
                                      FixedClock{DateTime{2008, 12, 1, 9, 5, 3}});
    // Only empty text triggers the stamp. A single blank is kept, so no trimming happens before
    // the check.
    EXPECT_EQ(field(blank.selectAll("//Product")[1], "RegNr"), " ");
}

TEST(BuildNefXML, StrengthKeepsItsBlankWhenAPartIsEmpty) {
    // The default nth of 0 empties the first item's Strnum; the next line empties the second
    // item's Strenh.
    std::string text = withText(fixture("three_items.xml"), "Strnum", "");
    text = withText(text, "Strenh", "", 1);
    // Str is number, blank, unit, with no trimming. An empty number gives " mg" and an empty unit
    // gives "2,5 ".
    std::vector<xml::Node> products = BuildNefXML(message(text), kClock).selectAll("//Product");
    EXPECT_EQ(field(products[0], "Str"), " mg");
    EXPECT_EQ(field(products[1], "Str"), "2,5 ");
}

TEST(BuildNefXML, EveryEntryTakesTheFirstPrescriptionSetsId) {
    std::string text = fixture("three_items.xml");
    // Close the first set after item a and open a second one.
    const std::string second = "<PrescriptionItemDetails>\n        <PrescriptionItemId>b";
    // The inserted close and reopen go directly before item b's details. The search text depends
    // on the fixture's exact whitespace. If it is not found, find returns npos and replace throws
    // std::out_of_range.
    text.replace(text.find(second), second.size(),
                 "</PrescriptionSet><PrescriptionSet><PrescriptionSetId>PS-9999</PrescriptionSetId>" + second);
    xml::Document msg = message(text);
    // This confirms the edit really produced two sets; otherwise the check below would pass
    // without testing anything.
    ASSERT_EQ(msg.selectAll("//PrescriptionSet").size(), 2u);
    // All three IDs keep PS-4711 although b and c now sit in a set with id PS-9999.
    EXPECT_EQ(productIds(BuildNefXML(msg, kClock)),
              (std::vector<std::string>{"PS-4711_a", "PS-4711_b", "PS-4711_c"}));
}

TEST(BuildNefXML, TextsAreTakenUnchanged) {
    // The parser turns &amp; into &, but the leading and trailing blanks survive. The build
    // neither trims nor escapes the product name again.
    const std::string text = withText(fixture("three_items.xml"), "Pnmn", "  Alvedon &amp; co ");
    EXPECT_EQ(field(BuildNefXML(message(text), kClock).selectSingle("//Product"), "ProductName"),
              "  Alvedon & co ");
}

TEST(BuildNefXML, MessageWithoutItemsGivesAnEmptyList) {
    xml::Document list = BuildNefXML(message(fixture("no_items.xml")), kClock);
    // The whole serialisation is compared: with no items, the root is written as an empty element
    // directly after the declaration.
    EXPECT_EQ(list.xml(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><VnrCheck/>");
}
