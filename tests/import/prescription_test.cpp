/*
 * Tests the prescription import end to end: ReadPrescriptionFile reads a message from the incoming
 * folder, writes the patient fields and merges the message's items into the patient's data file
 * named after the message's number; BuildNefXML turns a parsed message into a VnrCheck list of
 * Product entries, and BuildVnrXML builds the request that CheckVnr posts. ImportApp and TestApp
 * give each test its own data and message folders, and a scripted HTTP client that records posts.
 * A local InsertProductNode merges one entry at a time through import::MergeOlderEntry. The
 * one-pass import is compared both with that item-by-item merge and with hand-written tables of
 * how every entry should stand. Failure tests check the error number and that an existing patient
 * file is left byte for byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "import/prescription.h"
#include "import_support.h"

using namespace vistrel;
using namespace vistrel::test;
using import::ReadPrescriptionFile;
using import::BuildNefXML;
using import::BuildVnrXML;
using import::CheckVnr;

namespace {

// Gathers the text of every patient field in the order patient::kPatientDataFields gives, so a
// single vector comparison checks all of them, including fields the message never fills.
std::vector<std::string> patientFields(const xml::Document& doc) {
    std::vector<std::string> out;
    for (const char* f : patient::kPatientDataFields)
        out.push_back(patient::PatientField(doc, f).text());
    return out;
}

// Runs the import expecting an error; returns its number.
int failingImport(ImportApp& app, const std::string& path) {
    // The import is expected to throw an AppError; errorOf runs the lambda and hands back that
    // error's number for comparison with the err:: constants.
    return test::errorOf([&] { ReadPrescriptionFile(app.ctx, path); });
}

}  // namespace

// No patient file exists beforehand, so the file is created from the message alone; items a, b, c
// are each put first in the list, which leaves them as c, b, a.
TEST(ReadPrescriptionFile, NewPatientGetsFieldsAndEntriesNewestFirst) {
    ImportApp app;
    // The return value is the patient number read from the message, which also names the data
    // file.
    EXPECT_EQ(ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", fixture("three_items.xml"))), kPnr);

    xml::Document doc = app.patient(kPnr);
    // The first six values come from the message; the last three are fields the message does not
    // carry, so a new patient has them empty.
    EXPECT_EQ(patientFields(doc), (std::vector<std::string>{"Söderström", "Åsa", kPnr, "Storgatan 12", "75320",
                                                             "Uppsala", "", "", ""}));
    // A new document holds only PatientData and the list the items created, in that order.
    EXPECT_EQ(childNames(doc.root()), (std::vector<std::string>{"PatientData", "MedicalList"}));
    EXPECT_EQ(productIds(doc), (std::vector<std::string>{"PS-4711_c", "PS-4711_b", "PS-4711_a"}));
    // The message itself is the scan's business.
    EXPECT_TRUE(files::fileExists(app.in("m.xml")));
}

// With no items, nothing is merged, so no MedicalList is created at all.
TEST(ReadPrescriptionFile, MessageWithoutItemsWritesPatientDataOnly) {
    ImportApp app;
    ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", fixture("no_items.xml")));
    xml::Document doc = app.patient(kPnr);
    EXPECT_EQ(childNames(doc.root()), std::vector<std::string>{"PatientData"});
    // The patient fields are still written even though there is nothing to merge.
    EXPECT_EQ(patient::PatientField(doc, "City").text(), "Uppsala");
}

// The stored file's entries x and y have RegNrs that no message item shares, so the merge leaves
// them alone and only places the new entries ahead of them.
TEST(ReadPrescriptionFile, SecondMessageOverwritesAddressKeepsNotesAndHistoryAndGoesOnTop) {
    ImportApp app;
    const std::string history =
        "<History><AllergicHistory><RegNr>999</RegNr><AllergicStatusHistory>1</AllergicStatusHistory>"
        "<AllergicInfoHistory>Utslag</AllergicInfoHistory><AllergicInfoByHistory>Doktor A</AllergicInfoByHistory>"
        "<AllergicInfoTimestampHistory>2023-12-01 08:00:00</AllergicInfoTimestampHistory></AllergicHistory>"
        "</History>";
    // The stored file has fields the message does not touch; those must survive the overwrite of
    // the address.
    writePatient(app.data(kPnr + ".xml"),
                    storedPatientXml(kPnr, storedEntryXml("x", "100") + storedEntryXml("y", "200"), history));

    ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", fixture("three_items.xml")));

    xml::Document doc = app.patient(kPnr);
    // The six message fields are overwritten, while the three note fields read back exactly as
    // stored.
    EXPECT_EQ(patientFields(doc),
              (std::vector<std::string>{"Söderström", "Åsa", kPnr, "Storgatan 12", "75320", "Uppsala",
                                        "Pollenallergi", "Doktor A", "2023-12-01 08:00:00"}));
    EXPECT_EQ(productIds(doc), (std::vector<std::string>{"PS-4711_c", "PS-4711_b", "PS-4711_a", "x", "y"}));
    // History was last in the stored file and stays last; the existing list is reused rather than
    // a new one appended.
    EXPECT_EQ(childNames(doc.root()), (std::vector<std::string>{"PatientData", "MedicalList", "History"}));
    // History is compared as serialized text, so any change inside it, even reformatting, would
    // fail here.
    EXPECT_EQ(doc.selectSingle("//History").xml(), history);
}

// A patient file nested 200,000 deep where the import writes (which once
// ran out of stack): the name it overwrites, the Checked of an older entry
// of the medicine; the older entry's nested note is handed on as its text.
TEST(ReadPrescriptionFile, MergesIntoAFileNestedFarDeeperThanAnyRealOne) {
    ImportApp app;
    const std::string note = nested(kDeep, "gammal");
    // Entry x has RegNr 8044, the same as item a of the message, so x is an older entry of that
    // medicine and the merge must reach into its deeply nested children.
    writePatient(app.data(kPnr + ".xml"),
                 patientFileXml(patientDataXml({{"FamilyName", nested(kDeep, "Gammal")}, {"Pnr", kPnr}}),
                                "<MedicalList>" + storedEntryXml("x", "8044", nested(kDeep, "1"), note) +
                                    "</MedicalList>"));

    ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", fixture("three_items.xml")));

    const xml::Document doc = app.patient(kPnr);
    // The whole nested FamilyName is replaced by the plain message text, not merely its innermost
    // text.
    EXPECT_EQ(patient::PatientField(doc, "FamilyName").xml(), "<FamilyName>Söderström</FamilyName>");
    EXPECT_EQ(productIds(doc), (std::vector<std::string>{"PS-4711_c", "PS-4711_b", "PS-4711_a", "x"}));
    // The handed-on note is the flattened text of x's nested note, not its markup.
    EXPECT_EQ(field(patient::ProductById(doc, "PS-4711_a"), "ExtendedMedicalInfo"), "gammal");
    const xml::Node older = patient::ProductById(doc, "x");
    // Setting Checked to 0 replaces the nested content outright.
    EXPECT_EQ(older.child("Checked").xml(), "<Checked>0</Checked>");
    // The older entry's own note is left as it was, nesting included.
    EXPECT_EQ(older.child("ExtendedMedicalInfo").xml(), "<ExtendedMedicalInfo>" + note + "</ExtendedMedicalInfo>");
}

// The stored patient has values in these fields; an empty text in the message still overwrites
// them rather than being skipped.
TEST(ReadPrescriptionFile, EmptyMessageFieldsEmptyThePatientFields) {
    ImportApp app;
    writePatient(app.data(kPnr + ".xml"), storedPatientXml(kPnr, ""));
    std::string msg = withText(fixture("no_items.xml"), "StreetName", "");
    msg = withText(msg, "FirstGivenName", "");
    ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", msg));
    xml::Document doc = app.patient(kPnr);
    EXPECT_EQ(patient::PatientField(doc, "StreetName").text(), "");
    EXPECT_EQ(patient::PatientField(doc, "FirstGivenName").text(), "");
    // A field the message left filled is written as usual.
    EXPECT_EQ(patient::PatientField(doc, "FamilyName").text(), "Söderström");
}

TEST(ReadPrescriptionFile, NumberIsUsedExactlyAsWritten) {
    // Each number is used unchanged for the file name and the Pnr field: the dash, the
    // twelve-digit form and the leading and inner blanks are all kept.
    for (const std::string pnr : {"19121212-1212", "191212121212", " 1912 1212-1212"}) {
        ImportApp app;
        EXPECT_EQ(ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", withText(fixture("no_items.xml"),
                                                                                 "IdValue", pnr))),
                  pnr);
        // Exactly one data file appears, named after the raw number plus ".xml".
        EXPECT_EQ(app.dataFiles(), std::vector<std::string>{pnr + ".xml"});
        EXPECT_EQ(patient::PatientField(app.patient(pnr), "Pnr").text(), pnr);
    }
}

// An empty IdValue is not an error: the import returns an empty number and writes into a file
// whose name is only the extension.
TEST(ReadPrescriptionFile, EmptyNumberImportsIntoTheFileNamedDotXml) {
    ImportApp app;
    EXPECT_EQ(ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", fixture("no_number.xml"))), "");
    EXPECT_EQ(app.dataFiles(), std::vector<std::string>{".xml"});
    // patient("") reads that ".xml" file back; all three items arrive.
    EXPECT_EQ(productIds(app.patient("")).size(), 3u);
}

// The fixture's non-ASCII letters must come through the declared encoding into both the patient
// fields and the entries.
TEST(ReadPrescriptionFile, MessageInSingleByteEncodingKeepsItsLetters) {
    ImportApp app;
    ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", fixture("repeat_dispensing.xml")));
    xml::Document doc = app.patient("194608299180");
    EXPECT_EQ(patient::PatientField(doc, "FamilyName").text(), "Ängström");
    EXPECT_EQ(patient::PatientField(doc, "City").text(), "Malmö");
    EXPECT_EQ(field(doc.selectSingle("//Product"), "PrescribedBy"), "Per Öberg");
    // TimeValue is present because this fixture's item is dispensed more than once.
    EXPECT_EQ(field(doc.selectSingle("//Product"), "TimeValue"), "90");
}

// A tab in a stored note disappears when the import rewrites the file: "rad\tett" becomes
// "radett", so the tab is dropped rather than turned into a blank.
TEST(ReadPrescriptionFile, TabsStoredInThePatientFileAreGoneAfterTheImport) {
    ImportApp app;
    std::string text = storedPatientXml(kPnr, storedEntryXml("x", "100", "1", "rad\tett"));
    writePatient(app.data(kPnr + ".xml"), text);
    ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", fixture("no_items.xml")));
    std::string stored = readFile(app.data(kPnr + ".xml"));
    // The raw file bytes are decoded in place before searching, so the search sees characters, not
    // encoded bytes.
    decodeBytes(stored);
    EXPECT_EQ(stored.find('\t'), std::string::npos);
    EXPECT_NE(stored.find("radett"), std::string::npos);
}

// A message that fails leaves an existing patient file byte for byte as it
// was, and writes none where there was none.
TEST(ReadPrescriptionFile, FailuresWriteNothing) {
    // Each case is run twice: once with no patient file, where none may appear, and once with a
    // stored file, which must come back byte for byte.
    const std::string three = fixture("three_items.xml");
    struct Case {
        const char* what;
        std::string message;
        // The expected AppError number for that broken message.
        int number;
    } cases[] = {
        {"no postal code", without(three, "PostalCode"), err::kObjectNotSet},
        {"no IdValue", without(three, "IdValue"), err::kObjectNotSet},
        {"no city", without(three, "City"), err::kObjectNotSet},
        {"last item without Strenh", without(three, "Strenh", 2), err::kObjectNotSet},
        {"number of dispensings not a number", withText(three, "DispensingRepeatNumber", "två", 1),
         err::kTypeMismatch},
        {"not well-formed", fixture("broken_mismatch.xml"), errPrescriptionFile},
        {"cut off", fixture("broken_truncated.xml"), errPrescriptionFile},
        {"empty file", "", errPrescriptionFile},
    };
    // The third argument of without and withText picks which occurrence is changed, counting from
    // zero: 2 is the third item, 1 the second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            ImportApp app;
            EXPECT_EQ(failingImport(app, app.putMessage("m.xml", c.message)), c.number);
            // A failure must not leave a half-written new file behind.
            EXPECT_TRUE(app.dataFiles().empty());
        }
        {
            ImportApp app;
            writePatient(app.data(kPnr + ".xml"), storedPatientXml(kPnr, storedEntryXml("x", "8044")));
            // Captured after writing so the comparison uses exactly the bytes writePatient
            // produced.
            const std::string before = readFile(app.data(kPnr + ".xml"));
            EXPECT_EQ(failingImport(app, app.putMessage("m.xml", c.message)), c.number);
            EXPECT_EQ(readFile(app.data(kPnr + ".xml")), before);
        }
    }
}

// The description begins with a fixed header ending in CRLF, and the parser's own reason follows
// it.
TEST(ReadPrescriptionFile, BrokenMessageCarriesTheParsersReason) {
    ImportApp app;
    try {
        ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", fixture("broken_mismatch.xml")));
        // Reached only if the import did not throw.
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), errPrescriptionFile);
        const std::string head = "Receptfil är skadad.\r\nAnledning: ";
        EXPECT_EQ(e.description().substr(0, head.size()), head);
        // Longer than the header alone, so some reason text is really appended.
        EXPECT_GT(e.description().size(), head.size());
    }
}

// PatientData is never closed, so the stored file is not well-formed; the import reports
// errPatientFile and does not overwrite it.
TEST(ReadPrescriptionFile, DamagedPatientFileIsReportedAndNotRewritten) {
    ImportApp app;
    writePatient(app.data(kPnr + ".xml"), "<Patient><PatientData></Patient>");
    const std::string before = readFile(app.data(kPnr + ".xml"));
    EXPECT_EQ(failingImport(app, app.putMessage("m.xml", fixture("three_items.xml"))), errPatientFile);
    EXPECT_EQ(readFile(app.data(kPnr + ".xml")), before);
}

// The stored file parses but lacks the fields the import writes to; the import fails with
// kObjectNotSet rather than adding them.
TEST(ReadPrescriptionFile, PatientFileWithoutAFieldFailsWith91) {
    ImportApp app;
    writePatient(app.data(kPnr + ".xml"), "<Patient><PatientData><FamilyName/></PatientData></Patient>");
    EXPECT_EQ(failingImport(app, app.putMessage("m.xml", fixture("no_items.xml"))), err::kObjectNotSet);
}

// Only elements in no namespace count: a message in a namespace has, for the
// import, no number at all.
TEST(ReadPrescriptionFile, ElementsInANamespaceAreNotMatched) {
    const std::string three = fixture("three_items.xml");
    const std::string open = "<NewPrescriptionMessage>";
    for (const std::string root : {"<NewPrescriptionMessage xmlns=\"urn:nef\">",
                                   "<NewPrescriptionMessage xmlns:n=\"urn:nef\">"}) {
        ImportApp app;
        std::string msg = three;
        msg.replace(msg.find(open), open.size(), root);
        if (root.find("xmlns:n") != std::string::npos) {
            // 9 and 10 are the lengths of "<IdValue>" and "</IdValue>".
            msg.replace(msg.find("<IdValue>"), 9, "<n:IdValue>");
            msg.replace(msg.find("</IdValue>"), 10, "</n:IdValue>");
        }
        // The root is printed with any failure, since SCOPED_TRACE is not used in this loop.
        EXPECT_EQ(failingImport(app, app.putMessage("m.xml", msg)), err::kObjectNotSet) << root;
        EXPECT_TRUE(app.dataFiles().empty());
    }
    // A namespace undeclared again further down lets those elements count.
    ImportApp app;
    std::string msg = fixture("no_items.xml");
    msg.replace(msg.find(open), open.size(), "<NewPrescriptionMessage xmlns=\"urn:nef\">");
    // 21 is the length of "<PrescriptionMessage>"; xmlns="" puts that subtree back into no
    // namespace, and the import then finds everything it reads.
    msg.replace(msg.find("<PrescriptionMessage>"), 21, "<PrescriptionMessage xmlns=\"\">");
    EXPECT_EQ(ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", msg)), kPnr);
}

// A well-formed message that breaks its own document type (invalid content)
// is imported like any other: only a message that is not well-formed fails.
TEST(ReadPrescriptionFile, MessageInvalidAgainstItsDocumentTypeIsImported) {
    // The internal subset declares the root EMPTY, which the fixture's content breaks; the import
    // still takes all three items, so it reads the message without validating it.
    ImportApp app;
    std::string msg = fixture("three_items.xml");
    const std::string root = "<NewPrescriptionMessage>";
    // The DOCTYPE has to stand before the root element to be a document type declaration at all.
    msg.insert(msg.find(root), "<!DOCTYPE NewPrescriptionMessage [<!ELEMENT NewPrescriptionMessage EMPTY>]>\n");
    EXPECT_EQ(ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", msg)), kPnr);
    EXPECT_EQ(productIds(app.patient(kPnr)).size(), 3u);
}

// Below an item the paths follow the namespaces too: a default namespace
// declared on the way down hides what it covers, and one undeclared again
// lets it count.
TEST(ReadPrescriptionFile, NamespacesBelowAnItemAreFollowed) {
    // First, only the first item's Pnmn is moved into a namespace, which is enough for that item's
    // required source to be missing.
    const std::string three = fixture("three_items.xml");
    {
        ImportApp app;
        std::string msg = three;
        // 6 is the length of "<Pnmn>".
        msg.replace(msg.find("<Pnmn>"), 6, "<Pnmn xmlns=\"urn:x\">");
        EXPECT_EQ(failingImport(app, app.putMessage("m.xml", msg)), err::kObjectNotSet);
    }
    ImportApp app;
    std::string msg = three;
    // 17 is the length of "<PrescriptionSet>"; from here on the set and everything in it lies in
    // urn:x.
    msg.replace(msg.find("<PrescriptionSet>"), 17, "<PrescriptionSet xmlns=\"urn:x\">");
    // The set id is now in the namespace; items brought back out of it count.
    for (std::size_t at = msg.find("<PrescriptionItemDetails>"); at != std::string::npos;
         at = msg.find("<PrescriptionItemDetails>", at + 1))
        msg.replace(at, 25, "<PrescriptionItemDetails xmlns=\"\">");
    // The items are back in no namespace, but PrescriptionSetId still lies in urn:x, so the set id
    // is missing.
    EXPECT_EQ(failingImport(app, app.putMessage("m.xml", msg)), err::kObjectNotSet);
    // 19 is the length of "<PrescriptionSetId>"; once the id is back too, the import succeeds.
    msg.replace(msg.find("<PrescriptionSetId>"), 19, "<PrescriptionSetId xmlns=\"\">");
    EXPECT_EQ(ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", msg)), kPnr);
    EXPECT_EQ(productIds(app.patient(kPnr)), (std::vector<std::string>{"PS-4711_c", "PS-4711_b", "PS-4711_a"}));
}

namespace {

// Parses from bytes, as the import does, so the encoding the message declares is honoured; a parse
// failure is recorded with its reason while the empty document is still returned.
xml::Document message(const std::string& text) {
    xml::Document doc;
    EXPECT_TRUE(doc.loadBytes(text)) << doc.parseReason();
    return doc;
}

// A fixed time, so that anything BuildNefXML takes from the clock comes out the same on every run.
const FixedClock kClock{DateTime{2024, 3, 5, 14, 5, 33}};

// Lists a Product's children as (name, text) pairs in document order, so one comparison checks the
// names, their order and their values.
std::vector<std::pair<std::string, std::string>> entry(const xml::Node& product) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const xml::Node& c : product.children())
        out.emplace_back(c.name(), c.text());
    return out;
}

// BuildNefXML is expected to throw; the number of the AppError it throws is returned.
int failingBuild(const std::string& text) {
    return test::errorOf([&] { BuildNefXML(message(text), kClock); });
}

}  // namespace

// The first entry is checked child by child. ID is the set id and the item id joined by "_". Str
// is Strnum and Strenh joined by a blank. InsertedBy and InsertedTimestamp repeat the prescriber
// and the time. Checked, Allergic and AllergicHistory start as "1", "0" and "0".
TEST(BuildNefXML, EntryHasEveryChildInOrderWithItsSource) {
    xml::Document list = BuildNefXML(message(fixture("three_items.xml")), kClock);
    // rfind with position 0 can match only at the start, so this is a prefix test on the
    // serialized document.
    EXPECT_EQ(list.xml().rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><VnrCheck>", 0), 0u);
    std::vector<xml::Node> products = list.selectAll("/VnrCheck/Product");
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
    EXPECT_EQ(field(products[1], "Str"), "2,5 mg");
    EXPECT_EQ(field(products[1], "NumberOfPackages"), "2");
    EXPECT_EQ(field(products[2], "ID"), "PS-4711_c");
    EXPECT_EQ(field(products[2], "UnstructuredDosageAdmin"), "");
    // Twenty-six children even without a dosage text: the element is written empty, never left
    // out.
    EXPECT_EQ(products[2].children().size(), 26u);
}

// The repeat text is read as a number: "1", "01" and "0" are at most 1, so there is no interval;
// "2", "3" and "1,5" (comma as decimal point) exceed 1, so TimeValue and TimeUnit are added.
TEST(BuildNefXML, IntervalOnlyWhenDispensedMoreThanOnce) {
    struct Case {
        std::string repeat;
        bool interval;
    } cases[] = {{"1", false}, {"01", false}, {"0", false}, {"2", true}, {"1,5", true}, {"3", true}};
    const std::string base = fixture("repeat_dispensing.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeat);
        xml::Document list = BuildNefXML(message(withText(base, "DispensingRepeatNumber", c.repeat)), kClock);
        xml::Node p = list.selectSingle("//Product");
        std::vector<std::string> names = childNames(p);
        // Twenty-six children, or twenty-eight with the interval's two.
        ASSERT_EQ(names.size(), c.interval ? 28u : 26u);
        // The interval goes straight after DispensingRepeatNumber, pushing PrescribedBy from
        // position 14 to position 16.
        EXPECT_EQ(names[13], "DispensingRepeatNumber");
        // The number is converted only to decide; the stored text stays as written, "01" included.
        EXPECT_EQ(field(p, "DispensingRepeatNumber"), c.repeat);
        if (c.interval) {
            EXPECT_EQ(names[14], "TimeValue");
            EXPECT_EQ(names[15], "TimeUnit");
            EXPECT_EQ(names[16], "PrescribedBy");
            EXPECT_EQ(field(p, "TimeValue"), "90");
            EXPECT_EQ(field(p, "TimeUnit"), "d");
        } else {
            EXPECT_EQ(names[14], "PrescribedBy");
        }
    }
}

TEST(BuildNefXML, IntervalIsReadOnlyWhenNeeded) {
    const std::string once = withText(fixture("repeat_dispensing.xml"), "DispensingRepeatNumber", "1");
    // Dispensed once, the item needs no TimeInterval, and its absence is not noticed.
    EXPECT_EQ(BuildNefXML(message(without(once, "TimeInterval")), kClock).selectSingle("//Product").children().size(),
              26u);
    const std::string thrice = fixture("repeat_dispensing.xml");
    // The fixture's repeat number is above 1, so a missing TimeValue or TimeUnit is an error.
    EXPECT_EQ(failingBuild(without(thrice, "TimeValue")), err::kObjectNotSet);
    EXPECT_EQ(failingBuild(without(thrice, "TimeUnit")), err::kObjectNotSet);
}

// An empty text, a word and two numbers with a blank between them all fail conversion; an empty
// text does not count as zero.
TEST(BuildNefXML, NumberOfDispensingsThatIsNoNumberFailsWith13) {
    for (const std::string repeat : {"", "ja", "1 2", "två"})
        EXPECT_EQ(failingBuild(withText(fixture("repeat_dispensing.xml"), "DispensingRepeatNumber", repeat)),
                  err::kTypeMismatch)
            << repeat;
}

// Item sources are removed from the second item (occurrence 1); the first and third items still
// hold their copies, and these must not be used in its place.
TEST(BuildNefXML, EveryRequiredSourceMissingFailsWith91) {
    const std::string three = fixture("three_items.xml");
    // Item-level elements are taken from the second item, so a source found
    // elsewhere in the message cannot stand in for the item's own.
    for (const char* name : {"PrescriptionItemId", "ProductId", "RegNr", "Pnmn", "Tknm", "Berf", "Strnum", "Strenh",
                             "Atccode", "CareCoverageType", "NumberOfPackages", "Forpstl",
                             "DispensingRepeatNumber"})
        EXPECT_EQ(failingBuild(without(three, name, 1)), err::kObjectNotSet) << name;
    // Message-level sources occur once, so the first occurrence is removed.
    for (const char* name : {"PrescriptionSetId", "Name", "IssueDateAndTimeOfMessage"})
        EXPECT_EQ(failingBuild(without(three, name)), err::kObjectNotSet) << name;
}

// An empty RegNr in the first and third items is replaced by the clock's time as yyyyMMddHHmmss,
// each part zero-padded: month 12 and day 1 give "1201", hour 9, minute 5 and second 3 give
// "090503".
TEST(BuildNefXML, EmptyRegNrTakesTheClocksDateAndTime) {
    std::string text = withText(fixture("three_items.xml"), "RegNr", "", 0);
    text = withText(text, "RegNr", "", 2);
    xml::Document list = BuildNefXML(message(text), FixedClock{DateTime{2008, 12, 1, 9, 5, 3}});
    std::vector<xml::Node> products = list.selectAll("//Product");
    EXPECT_EQ(field(products[0], "RegNr"), "20081201090503");
    // The second item's own RegNr is kept.
    EXPECT_EQ(field(products[1], "RegNr"), "12150");
    EXPECT_EQ(field(products[2], "RegNr"), "20081201090503");

    // A RegNr of blanks is not empty: it stands as it is.
    xml::Document blank = BuildNefXML(message(withText(fixture("three_items.xml"), "RegNr", " ", 1)),
                                      FixedClock{DateTime{2008, 12, 1, 9, 5, 3}});
    // Only a RegNr that is exactly empty is replaced; a single blank stays.
    EXPECT_EQ(field(blank.selectAll("//Product")[1], "RegNr"), " ");
}

// The blank between the two parts is always written: an empty Strnum with "mg" gives " mg", and
// "2,5" with an empty Strenh gives "2,5 ".
TEST(BuildNefXML, StrengthKeepsItsBlankWhenAPartIsEmpty) {
    std::string text = withText(fixture("three_items.xml"), "Strnum", "");
    text = withText(text, "Strenh", "", 1);
    std::vector<xml::Node> products = BuildNefXML(message(text), kClock).selectAll("//Product");
    EXPECT_EQ(field(products[0], "Str"), " mg");
    EXPECT_EQ(field(products[1], "Str"), "2,5 ");
}

// Items b and c are moved into a second set with its own id, yet every ID still begins with the
// first set's id.
TEST(BuildNefXML, EveryEntryTakesTheFirstPrescriptionSetsId) {
    std::string text = fixture("three_items.xml");
    // Close the first set after item a and open a second one.
    const std::string second = "<PrescriptionItemDetails>\n        <PrescriptionItemId>b";
    text.replace(text.find(second), second.size(),
                 "</PrescriptionSet><PrescriptionSet><PrescriptionSetId>PS-9999</PrescriptionSetId>" + second);
    xml::Document msg = message(text);
    // Confirms the edit really produced two sets, so the expectation below is not met by accident.
    ASSERT_EQ(msg.selectAll("//PrescriptionSet").size(), 2u);
    EXPECT_EQ(productIds(BuildNefXML(msg, kClock)),
              (std::vector<std::string>{"PS-4711_a", "PS-4711_b", "PS-4711_c"}));
}

// The entity is decoded to "&", while leading, trailing and repeated blanks are all kept.
TEST(BuildNefXML, TextsAreTakenUnchanged) {
    const std::string text = withText(fixture("three_items.xml"), "Pnmn", "  Alvedon &amp; co ");
    EXPECT_EQ(field(BuildNefXML(message(text), kClock).selectSingle("//Product"), "ProductName"),
              "  Alvedon & co ");
}

// An item's sources found together: each is the first match under the
// item in document order, past a branch that holds another source but not
// this one, past one hidden in a namespace, past one at another depth; a
// text in several pieces is read whole.
TEST(BuildNefXML, EachSourceIsTheFirstMatchUnderTheItem) {
    // before is the text before whose first occurrence inserted is placed, inside item a;
    // entryField is read from the first Product, which is built from item a.
    struct Case {
        std::string before, inserted, entryField, expected;
    } cases[] = {
        {"<PrescribedMedicinalProduct>",
         "<PrescribedMedicinalProduct><MedicinalProduct><Package><NumberOfPackages>7</NumberOfPackages></Package>"
         "</MedicinalProduct></PrescribedMedicinalProduct>",
         "Vnr", "014928"},
        {"<PrescribedMedicinalProduct>",
         "<PrescribedMedicinalProduct><MedicinalProduct><Package><NumberOfPackages>7</NumberOfPackages></Package>"
         "</MedicinalProduct></PrescribedMedicinalProduct>",
         "NumberOfPackages", "7"},
        {"<Pnmn>", "<Pnmn xmlns=\"urn:x\">Dold</Pnmn>", "ProductName", "Alvedon"},
        {"<PrescribedMedicinalProduct>",
         "<PrescribedMedicinalProduct xmlns=\"urn:x\"><MedicinalProduct><ManufacturedProductId><ProductId>111"
         "</ProductId></ManufacturedProductId></MedicinalProduct></PrescribedMedicinalProduct>",
         "Vnr", "014928"},
        {"<Tknm>", "<PaymentDetails><Tknm>Djup</Tknm></PaymentDetails>", "CompanyName", "GlaxoSmithKline"},
        {"<Pnmn>", "<RegNr>8044</RegNr>", "RegNr", "8044"},
        {"<Forpstl>", "<RegNr>9999</RegNr>", "RegNr", "8044"},
        {"<Berf>", "<Berf>Dragerad <![CDATA[kapsel]]><!-- x --></Berf>", "Form", "Dragerad kapsel"},
        {"<Atccode>", "<Atccode>N02<b>XX</b>01</Atccode>", "ATCcode", "N02XX01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inserted + " " + c.entryField);
        std::string text = fixture("three_items.xml");
        // Only the first occurrence is changed, so the edit always lands in item a.
        text.insert(text.find(c.before), c.inserted);
        const xml::Document list = BuildNefXML(message(text), kClock);
        // Form joins the text and the CDATA and skips the comment; ATCcode includes the text of
        // the nested element, giving "N02XX01".
        EXPECT_EQ(field(list.selectSingle("//Product"), c.entryField.c_str()), c.expected);
    }
}

// The header and an empty VnrCheck are still written, self-closed.
TEST(BuildNefXML, MessageWithoutItemsGivesAnEmptyList) {
    xml::Document list = BuildNefXML(message(fixture("no_items.xml")), kClock);
    EXPECT_EQ(list.xml(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><VnrCheck/>");
}

namespace {

// The merge of one entry as the program once did it, item by item, kept as
// the reference the import's one-pass merge is held against: puts
// `product` first in the medication list of `patDoc` (creating the list, as
// the root's last child, when there is none), marks older entries of the
// same RegNr as not current and hands their note and flags on to the new
// entry. The product is moved out of its own document. Returns `patDoc`.
xml::Document& InsertProductNode(xml::Document& patDoc, xml::Node product) {
    // Every MedicalList in the document; the first one receives the entry.
    std::vector<xml::Node> lists = patient::MedicalLists(patDoc);
    xml::Node list = lists.empty() ? xml::Node() : lists.front();

    // A single optional shared by every MergeOlderEntry call of this merge; it starts empty.
    std::optional<std::string> newRegNr;
    // Records the nodes the merge removes, so that entries lying inside a removed node are skipped
    // instead of being edited after removal.
    xml::Removals edit;
    // AllProducts finds entries anywhere in the document, not only in the list, so entries in
    // History or nested in another entry are merged too.
    for (const xml::Node& older : patient::AllProducts(patDoc))
        if (!edit.removed(older))
            import::MergeOlderEntry(edit, older, older.child("RegNr").text(), product, newRegNr);
    // The chosen list itself can lie inside something the merge rewrote; in that case a new list
    // is made instead.
    if (!list.isNull() && edit.removed(list))
        list = xml::Node();

    // A new list goes last under the root; placing it before the entry is
    // put into it gives the same document.
    if (list.isNull())
        list = patDoc.root().appendElement("MedicalList");
    // On a new, empty list firstChild is null, and the entry still becomes its only child, as
    // FirstEntryCreatesTheListAsTheRootsLastChild shows.
    list.insertBefore(product, list.firstChild());
    return patDoc;
}

// Parses from text rather than bytes, unlike message above.
xml::Document parse(const std::string& text) {
    xml::Document doc;
    EXPECT_TRUE(doc.loadXml(text)) << doc.parseReason();
    return doc;
}

// A product list as the import builds it: fresh entries, no note, no flags.
xml::Document entries(const std::vector<std::pair<std::string, std::string>>& idAndRegNr) {
    // storedEntryXml leaves an author and a time on the note; the two replacements below empty
    // them, as a freshly built entry has them.
    std::string text = "<VnrCheck>";
    for (const auto& [id, regNr] : idAndRegNr) {
        std::string p = storedEntryXml(id, regNr);
        // 48 is the length of the author element as storedEntryXml writes it, with the one-letter
        // author "U".
        p.replace(p.find("<ExtendedMedicalInfoBy>U</ExtendedMedicalInfoBy>"), 48, "<ExtendedMedicalInfoBy/>");
        const std::string stamp = "<ExtendedMedicalInfoTimestamp>2024-01-01 10:00:00</ExtendedMedicalInfoTimestamp>";
        p.replace(p.find(stamp), stamp.size(), "<ExtendedMedicalInfoTimestamp/>");
        text += p;
    }
    return parse(text + "</VnrCheck>");
}

// at() throws std::out_of_range when the list has fewer Products than i + 1.
xml::Node newEntry(xml::Document& list, int i = 0) {
    return list.selectAll("//Product").at(static_cast<std::size_t>(i));
}

xml::Node entryById(const xml::Document& doc, const std::string& id) {
    return patient::ProductById(doc, id);
}

// The three values a merge hands on to the new entry; the defaulted == lets EXPECT_EQ compare
// them.
struct Merged {
    std::string note, allergic, allergicHistory;
    bool operator==(const Merged&) const = default;
};

Merged handedOn(const xml::Document& doc, const std::string& id) {
    xml::Node p = entryById(doc, id);
    return {field(p, "ExtendedMedicalInfo"), field(p, "Allergic"), field(p, "AllergicHistory")};
}

// InsertProductNode is expected to throw; its error number is returned.
int failingMerge(xml::Document& doc, xml::Node product) {
    return test::errorOf([&] { InsertProductNode(doc, product); });
}

}  // namespace

// The returned reference must be the same document; the list is appended after every existing
// child, so in the second case it follows History.
TEST(InsertProductNode, FirstEntryCreatesTheListAsTheRootsLastChild) {
    {
        xml::Document doc = patient::NewPatientXML();
        xml::Document list = entries({{"n", "100"}});
        EXPECT_EQ(&InsertProductNode(doc, newEntry(list)), &doc);
        EXPECT_EQ(childNames(doc.root()), (std::vector<std::string>{"PatientData", "MedicalList"}));
        EXPECT_EQ(productIds(doc), std::vector<std::string>{"n"});
        EXPECT_TRUE(list.selectAll("//Product").empty());  // moved, not copied
    }
    {
        xml::Document doc = parse(storedPatientXml("1", "", "<History/>"));
        xml::Document list = entries({{"n", "100"}});
        InsertProductNode(doc, newEntry(list));
        EXPECT_EQ(childNames(doc.root()), (std::vector<std::string>{"PatientData", "History", "MedicalList"}));
    }
}

TEST(InsertProductNode, NewEntryGoesFirstAndAnotherMedicineStaysAsItWas) {
    // The storedEntryXml arguments are ID, RegNr, Checked, note, Allergic and AllergicHistory; x
    // has a note and both flags, but its RegNr differs from the new one.
    xml::Document doc = parse(storedPatientXml("1", storedEntryXml("x", "100", "1", "not", "1", "1") + storedEntryXml("y", "200")));
    const std::string x = entryById(doc, "x").xml(), y = entryById(doc, "y").xml();
    xml::Document list = entries({{"n", "300"}});
    const std::string n = newEntry(list).xml();
    InsertProductNode(doc, newEntry(list));
    EXPECT_EQ(productIds(doc), (std::vector<std::string>{"n", "x", "y"}));
    // Nothing older shares RegNr 300, so the new entry goes in exactly as it was built.
    EXPECT_EQ(entryById(doc, "n").xml(), n);
    EXPECT_EQ(entryById(doc, "x").xml(), x);
    EXPECT_EQ(entryById(doc, "y").xml(), y);
}

// Only an exact textual match counts: a different case, a trailing blank and an empty RegNr all
// fail to match "ABC", so nothing is handed on and their Checked stays 1.
TEST(InsertProductNode, SameMedicineMeansTheExactRegNr) {
    xml::Document doc = parse(storedPatientXml(
        "1", storedEntryXml("lower", "abc", "1", "not", "1", "1") + storedEntryXml("blank", "ABC ", "1", "not", "1", "1") +
                 storedEntryXml("empty", "", "1", "not", "1", "1")));
    xml::Document list = entries({{"n", "ABC"}});
    InsertProductNode(doc, newEntry(list));
    EXPECT_EQ(handedOn(doc, "n"), (Merged{"", "0", "0"}));
    for (const char* id : {"lower", "blank", "empty"})
        EXPECT_EQ(field(entryById(doc, id), "Checked"), "1") << id;
}

TEST(InsertProductNode, OlderEntriesOfTheMedicineStopBeingCurrentAndKeepTheRest) {
    // x and y share the new entry's RegNr and z does not; y is already not current.
    xml::Document doc = parse(storedPatientXml("1", storedEntryXml("x", "100", "1") + storedEntryXml("y", "100", "0") +
                                                   storedEntryXml("z", "200", "1")));
    auto withoutChecked = [&](const char* id) {
        std::string s = entryById(doc, id).xml();
        // 20 is the length of a Checked element with a single-character value, so this removes it
        // whole.
        return s.erase(s.find("<Checked>"), 20);
    };
    const std::string x = withoutChecked("x"), y = withoutChecked("y");
    xml::Document list = entries({{"n", "100"}});
    InsertProductNode(doc, newEntry(list));
    EXPECT_EQ(field(entryById(doc, "x"), "Checked"), "0");
    EXPECT_EQ(field(entryById(doc, "y"), "Checked"), "0");
    EXPECT_EQ(field(entryById(doc, "z"), "Checked"), "1");
    EXPECT_EQ(field(entryById(doc, "n"), "Checked"), "1");
    // Apart from Checked, the older entries come out byte for byte as they were.
    EXPECT_EQ(withoutChecked("x"), x);
    EXPECT_EQ(withoutChecked("y"), y);
}

// Among older entries with a note or a warning, the last one visited (the
// oldest) decides the new entry's note and flag.
TEST(InsertProductNode, TieBreakTakesTheOldestEntryWithANoteOrAWarning) {
    // Trace of the first case: entry 1 has note "ny" and no warning, entry 2 has note "gammal" and
    // a warning; entry 2 is met last, so both its note and its flag go over.
    struct Case {
        const char* what;
        std::string list;
        Merged expected;
    } cases[] = {
        {"older note with warning wins over newer note",
         storedEntryXml("1", "R", "1", "ny", "0") + storedEntryXml("2", "R", "0", "gammal", "1"),
         {"gammal", "1", "0"}},
        {"an oldest entry without note or warning changes nothing",
         storedEntryXml("1", "R", "1", "ny", "0") + storedEntryXml("2", "R", "0", "gammal", "1") +
             storedEntryXml("3", "R", "0", "", "0"),
         {"gammal", "1", "0"}},
        {"a warning alone hands on an empty note",
         storedEntryXml("1", "R", "1", "ny", "0") + storedEntryXml("2", "R", "0", "", "1"),
         {"", "1", "0"}},
        {"the flag is copied as written", storedEntryXml("1", "R", "1", "", "01"), {"", "01", "0"}},
        {"history alone is handed on alone", storedEntryXml("1", "R", "1", "", "0", "1"), {"", "0", "1"}},
        {"history from any entry, note from the oldest",
         storedEntryXml("1", "R", "1", "", "0", "1") + storedEntryXml("2", "R", "0", "n", "0", "0"),
         {"n", "0", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xml::Document doc = parse(storedPatientXml("1", c.list));
        xml::Document list = entries({{"n", "R"}});
        InsertProductNode(doc, newEntry(list));
        EXPECT_EQ(handedOn(doc, "n"), c.expected);
        // Author and time of a note are never handed on.
        EXPECT_EQ(field(entryById(doc, "n"), "ExtendedMedicalInfoBy"), "");
        EXPECT_EQ(field(entryById(doc, "n"), "ExtendedMedicalInfoTimestamp"), "");
    }
}

// Item b is made to share a's RegNr 8044, so when b is merged, a is already in the file as its
// older entry.
TEST(InsertProductNode, LaterItemOfTheSameMedicineInOneMessageIsTheCurrentOne) {
    ImportApp app;
    std::string msg = withText(fixture("three_items.xml"), "RegNr", "8044", 1);
    import::ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", msg));
    xml::Document doc = app.patient("19121212-1212");
    EXPECT_EQ(productIds(doc), (std::vector<std::string>{"PS-4711_c", "PS-4711_b", "PS-4711_a"}));
    EXPECT_EQ(field(entryById(doc, "PS-4711_b"), "Checked"), "1");
    // Only a stops being current; c, of another medicine, stays current.
    EXPECT_EQ(field(entryById(doc, "PS-4711_a"), "Checked"), "0");
    EXPECT_EQ(field(entryById(doc, "PS-4711_c"), "Checked"), "1");
}

// Flags are read as numbers only for entries of the same medicine: an empty Allergic, an empty
// Checked and a history of "ja" all fail with kTypeMismatch.
TEST(InsertProductNode, FlagsThatAreNoNumberFailWith13) {
    struct Case {
        const char* what;
        std::string older;
    } cases[] = {
        {"empty Allergic", storedEntryXml("x", "R", "1", "", "")},
        {"empty Allergic beside a note", storedEntryXml("x", "R", "1", "not", "")},
        {"empty Checked", storedEntryXml("x", "R", "")},
        {"AllergicHistory ja", storedEntryXml("x", "R", "1", "", "0", "ja")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xml::Document doc = parse(storedPatientXml("1", c.older));
        xml::Document list = entries({{"n", "R"}});
        EXPECT_EQ(failingMerge(doc, newEntry(list)), err::kTypeMismatch);
    }
    // Flags of another medicine are never read.
    xml::Document doc = parse(storedPatientXml("1", storedEntryXml("x", "S", "", "", "")));
    xml::Document list = entries({{"n", "R"}});
    InsertProductNode(doc, newEntry(list));
    EXPECT_EQ(productIds(doc), (std::vector<std::string>{"n", "x"}));
}

TEST(InsertProductNode, EntryWithoutRegNrFailsWith91) {
    std::string older = storedEntryXml("x", "S");
    // 16 is the length of "<RegNr>S</RegNr>", which works because the RegNr has one character.
    older.erase(older.find("<RegNr>"), 16);
    xml::Document doc = parse(storedPatientXml("1", older));
    xml::Document list = entries({{"n", "R"}});
    EXPECT_EQ(failingMerge(doc, newEntry(list)), err::kObjectNotSet);
}

TEST(ReadPrescriptionFile, EmptyAllergicFailsTheImportAndLeavesTheFile) {
    ImportApp app;
    const std::string path = app.data("19121212-1212.xml");
    // Entry x can only be reached through a message item with RegNr 19331, since flags of other
    // medicines are never read; its empty Allergic then fails the whole import.
    writePatient(path, storedPatientXml("19121212-1212", storedEntryXml("x", "19331", "1", "", "")));
    const std::string before = readFile(path);
    try {
        import::ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", fixture("three_items.xml")));
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), err::kTypeMismatch);
    }
    // Even though items may have merged before the failure, nothing reaches the file.
    EXPECT_EQ(readFile(path), before);
}

namespace {

// The import merges a whole message in one pass over the list; it must give
// exactly what merging the items one by one with InsertProductNode gives.
struct Outcome {
    // The serialized patient document, empty when an error was raised.
    std::string xml;
    // The AppError number, 0 when the merge went through.
    int error = 0;
};

// Two long texts, told apart where they first differ.
void expectSameText(const std::string& got, const std::string& expected) {
    // Four-iterator mismatch stops at the end of the shorter text, so at never exceeds either
    // length.
    const auto [g, e] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    if (g == got.end() && e == expected.end())
        return;
    const std::size_t at = static_cast<std::size_t>(g - got.begin());
    // The window starts up to 200 characters before the first difference and shows 300; from is
    // never beyond either text's length, so substr does not throw.
    const std::size_t from = at < 200 ? 0 : at - 200;
    ADD_FAILURE() << "differ at " << at << "\n  got:      ..." << got.substr(from, 300)
                  << "\n  expected: ..." << expected.substr(from, 300);
}

// Redoes the import by hand: the six patient fields from the first match of each source, then
// every built entry merged in list order through InsertProductNode. The fixed clock is the same
// time as kClock.
Outcome oneByOne(const std::string& patientText, const std::string& message) {
    xml::Document doc;
    EXPECT_TRUE(doc.loadXml(patientText));
    xml::Document msg;
    EXPECT_TRUE(msg.loadBytes(message));
    try {
        const std::pair<const char*, const char*> fields[] = {
            {"FamilyName", "//FamilyName"}, {"FirstGivenName", "//FirstGivenName"}, {"Pnr", "//IdValue"},
            {"StreetName", "//StreetName"}, {"PostalCode", "//PostalCode"},       {"City", "//City"}};
        for (const auto& [field, source] : fields)
            patient::ImportPatientField(doc, field).setText(msg.selectSingle(source).text());
        xml::Document list = import::BuildNefXML(msg, FixedClock{DateTime{2024, 3, 5, 14, 5, 33}});
        // The Product nodes are gathered before the loop, so moving each one into the patient
        // document does not disturb the iteration.
        for (const xml::Node& p : list.selectAll("//Product"))
            InsertProductNode(doc, p);
    } catch (const AppError& e) {
        return {"", e.number()};
    }
    return {doc.xml(), 0};
}

// Runs the real import against the same starting file and reads the stored result back.
Outcome imported(const std::string& patientText, const std::string& message) {
    ImportApp app;
    writePatient(app.data("19121212-1212.xml"), patientText);
    try {
        import::ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", message));
    } catch (const AppError& e) {
        return {"", e.number()};
    }
    return {app.patient("19121212-1212").xml(), 0};
}

}  // namespace

TEST(ReadPrescriptionFile, ImportOfAWholeMessageEqualsMergingItemByItem) {
    // The stored file's patient fields; each case closes PatientData and adds the list shapes
    // under test.
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Patient><PatientData><FamilyName/><FirstGivenName/>"
        "<Pnr/><StreetName/><PostalCode/><City/><GeneralInfo/><GeneralInfoBy/><GeneralInfoTimestamp/>";
    // 16 characters remove "<RegNr>x</RegNr>", leaving an entry with no RegNr at all.
    std::string noRegNr = storedEntryXml("norreg", "x");
    noRegNr.erase(noRegNr.find("<RegNr>"), 16);
    struct Case {
        const char* what;
        // Each case is a whole patient document, some of them damaged on purpose, such as a list
        // missing, several lists, an entry outside or inside another, or an entry without a RegNr
        // placed before or after a bad flag.
        std::string patient;
    } cases[] = {
        {"a list with older entries of the same medicines",
         head + "</PatientData><MedicalList>" + storedEntryXml("x", "8044", "1", "not x", "0", "1") +
             storedEntryXml("y", "19331", "1", "", "1") + storedEntryXml("z", "8044", "0", "not z", "1") +
             storedEntryXml("e", "") + "</MedicalList><History/></Patient>"},
        {"no list yet", head + "</PatientData><History/></Patient>"},
        {"an empty list", head + "</PatientData><MedicalList/></Patient>"},
        {"an entry before the list", head + storedEntryXml("early", "8044", "1", "tidig", "1") +
                                         "</PatientData><MedicalList>" + storedEntryXml("x", "8044", "1", "sen", "0") +
                                         "</MedicalList></Patient>"},
        {"entries but no list",
         head + "</PatientData><History>" + storedEntryXml("h", "12150", "1", "", "1") + "</History></Patient>"},
        {"an empty list and entries after it", head + "</PatientData><MedicalList/><History>" +
                                                   storedEntryXml("h", "12150", "1", "", "1") + "</History></Patient>"},
        {"two lists", head + "</PatientData><MedicalList>" + storedEntryXml("x", "8044") + "</MedicalList><MedicalList>" +
                          storedEntryXml("y", "8044", "1", "andra", "1") + "</MedicalList></Patient>"},
        {"an entry inside an entry",
         head + "</PatientData><MedicalList><Product>" + storedEntryXml("inner", "8044", "1", "inre", "1") +
             "<ID>outer</ID><RegNr>12150</RegNr><Checked>1</Checked><AllergicHistory>0</AllergicHistory>"
             "<ExtendedMedicalInfo/><Allergic>0</Allergic></Product></MedicalList></Patient>"},
        {"an entry without RegNr inside the Checked of an older one, removed when it is set",
         head + "</PatientData><MedicalList>" + storedEntryXml("x", "8044", "1<Product/>") +
             "</MedicalList></Patient>"},
        {"an entry without RegNr after a bad flag", head + "</PatientData><MedicalList>" +
                                                        storedEntryXml("bad", "19331", "1", "", "") + noRegNr +
                                                        "</MedicalList></Patient>"},
        {"an entry without RegNr before a bad flag", head + "</PatientData><MedicalList>" + noRegNr +
                                                         storedEntryXml("bad", "19331", "1", "", "") +
                                                         "</MedicalList></Patient>"},
    };
    // Items a and b share a medicine, so b meets a as an older entry.
    const std::string message = withText(fixture("three_items.xml"), "RegNr", "8044", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The result both ways is compared as full text, including the error number when either
        // fails.
        Outcome expected = oneByOne(c.patient, message);
        Outcome got = imported(c.patient, message);
        EXPECT_EQ(got.error, expected.error);
        expectSameText(got.xml, expected.xml);
    }
}

namespace {

// A message of the first item of three_items.xml over again, once for each
// RegNr given, in that order; the items' ids are 1, 2, ...
std::string messageOf(const std::vector<std::string>& regNrs) {
    // Keeps everything before the first item and after the third, and puts copies of the first
    // item in between, numbered 1, 2, … with the given RegNrs. With the first set's id, the IDs
    // become PS-4711_1, PS-4711_2 and so on.
    const std::string three = fixture("three_items.xml");
    // elementAt gives the start and end offsets of the n-th element of that name, end included.
    const auto [first, firstEnd] = elementAt(three, "PrescriptionItemDetails", 0);
    const std::size_t lastEnd = elementAt(three, "PrescriptionItemDetails", 2).second;
    const std::string item = three.substr(first, firstEnd - first);
    std::string items;
    for (std::size_t i = 0; i < regNrs.size(); ++i)
        items += withText(withText(item, "PrescriptionItemId", std::to_string(i + 1)), "RegNr", regNrs[i]);
    return three.substr(0, first) + items + three.substr(lastEnd);
}

// An entry as the file holds it after the import: its ID, then Checked,
// ExtendedMedicalInfo, Allergic and AllergicHistory, parted by ':'.
struct Want {
    // Expected values of one entry after the import; an empty part means an empty text.
    std::string id, checked, note, allergic, history;
};

Want want(const std::string& text) {
    // Splits on every ':', keeping empty parts: "y:0::1:0" gives id y, Checked 0, an empty note,
    // Allergic 1 and history 0.
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == ':')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    // A wrong count is recorded as a failure, and resize then pads or cuts to five so the parts
    // can still be read.
    EXPECT_EQ(parts.size(), 5u) << text;
    parts.resize(5);
    return {parts[0], parts[1], parts[2], parts[3], parts[4]};
}

// The whole patient document that the import of `message` into
// `patientText` should give when its entries stand as `wants` says, in
// that order: the patient fields from the message, the message's entries
// not in the file put first in the first list (or a new one last under the
// root), every other child of every entry as it was.
std::string expectedDocument(const std::string& patientText, const std::string& message,
                             const std::vector<std::string>& wants) {
    xml::Document doc;
    EXPECT_TRUE(doc.loadXml(patientText));
    xml::Document msg;
    EXPECT_TRUE(msg.loadBytes(message));
    const std::pair<const char*, const char*> fields[] = {
        {"FamilyName", "//FamilyName"}, {"FirstGivenName", "//FirstGivenName"}, {"Pnr", "//IdValue"},
        {"StreetName", "//StreetName"}, {"PostalCode", "//PostalCode"},       {"City", "//City"}};
    for (const auto& [name, source] : fields)
        patient::ImportPatientField(doc, name).setText(msg.selectSingle(source).text());

    // Built with kClock, the time the import's own entries are compared against.
    xml::Document built = import::BuildNefXML(msg, kClock);
    std::vector<Want> all;
    for (const std::string& w : wants)
        all.push_back(want(w));
    // The first list is the one that receives the new entries; a new one is appended last under
    // the root when there is none.
    xml::Node list = doc.firstElement("MedicalList");
    // Walks the wants backwards and puts each missing entry first, so the entries end in the order
    // the wants list them; entries already in the file are skipped and stay where they are.
    for (auto w = all.rbegin(); w != all.rend(); ++w) {
        if (patient::ProductById(doc, w->id))
            continue;
        if (!list)
            list = doc.root().appendElement("MedicalList");
        // Moves the freshly built entry out of the built list, so its children come from
        // BuildNefXML.
        list.insertBefore(patient::ProductById(built, w->id), list.firstChild());
    }
    for (const Want& w : all) {
        const xml::Node p = patient::ProductById(doc, w.id);
        // Then only the four merged values of every listed entry are overwritten; every other
        // child keeps what the file or the builder gave it.
        p.child("Checked").setText(w.checked);
        p.child("ExtendedMedicalInfo").setText(w.note);
        p.child("Allergic").setText(w.allergic);
        p.child("AllergicHistory").setText(w.history);
    }
    std::vector<std::string> order;
    for (const Want& w : all)
        order.push_back(w.id);
    // The wants must name every entry of the document in document order, or the expected document
    // itself is wrong.
    EXPECT_EQ(productIds(doc), order);
    return doc.xml();
}

}  // namespace

// Which older entry hands on its note and warning depends on the order the
// merge meets them in: the entries merged before in this import, newest
// first, then the file's own in document order, the last one met with a
// note or a warning winning. Each case holds the whole document the import
// writes, or the error it fails with and the file left as it was.
TEST(ReadPrescriptionFile, MergeOfAMessageAgainstATableOfOrders) {
    std::string noRegNr = storedEntryXml("ingen", "R");
    // 16 characters remove "<RegNr>R</RegNr>", leaving an entry without a RegNr.
    noRegNr.erase(noRegNr.find("<RegNr>"), 16);
    // What the message's item n already stands as in the file.
    const auto importedBefore = [](const char* n, const char* regNr) {
        return productXml({{"ID", std::string("PS-4711_") + n}, {"Vnr", "014928"}, {"RegNr", regNr},
                           {"PrescribedTimestamp", "2024-03-05T09:12:45"}});
    };
    struct Case {
        const char* what;
        std::string entries;
        std::vector<std::string> regNrs;
        std::vector<std::string> wants;  // none when it fails
        // 0 when the import must succeed; otherwise the number it must fail with.
        int error = 0;
    } cases[] = {
        {"notes and warnings in the file's order: the oldest with either wins, every item alike",
         storedEntryXml("x", "R", "1", "ny", "0") + storedEntryXml("y", "R", "1", "", "1") +
             storedEntryXml("z", "R", "0", "gammal", "0") + storedEntryXml("w", "R", "1", "", "0", "1"),
         {"R", "R"},
         {"PS-4711_2:1:gammal:0:1", "PS-4711_1:0:gammal:0:1", "x:0:ny:0:0", "y:0::1:0", "z:0:gammal:0:0",
          "w:0::0:1"}},
        {"a warning after a note: the warning wins with its empty note",
         storedEntryXml("x", "R", "1", "ny", "0") + storedEntryXml("y", "R", "0", "", "1"),
         {"R"},
         {"PS-4711_1:1::1:0", "x:0:ny:0:0", "y:0::1:0"}},
        {"a note after a warning: the note wins with its flag 0",
         storedEntryXml("x", "R", "1", "", "1") + storedEntryXml("y", "R", "0", "ny", "0"),
         {"R"},
         {"PS-4711_1:1:ny:0:0", "x:0::1:0", "y:0:ny:0:0"}},
        {"items of one medicine: each earlier one an older entry of the next",
         storedEntryXml("x", "R", "0", "n", "0", "1"),
         {"R", "R", "R"},
         {"PS-4711_3:1:n:0:1", "PS-4711_2:0:n:0:1", "PS-4711_1:0:n:0:1", "x:0:n:0:1"}},
        {"items of one medicine that inherit nothing", "", {"R", "R", "R"},
         {"PS-4711_3:1::0:0", "PS-4711_2:0::0:0", "PS-4711_1:0::0:0"}},
        {"medicines interleaved in the file and in the message",
         storedEntryXml("r1", "R", "1", "r-not", "0") + storedEntryXml("s1", "S", "1", "", "1") +
             storedEntryXml("t1", "T", "1") + storedEntryXml("r2", "R", "0", "", "0", "1") +
             storedEntryXml("s2", "S", "1", "s-not", "01"),
         {"S", "R", "S", "T", "R"},
         {"PS-4711_5:1:r-not:0:1", "PS-4711_4:1::0:0", "PS-4711_3:1:s-not:01:0", "PS-4711_2:0:r-not:0:1",
          "PS-4711_1:0:s-not:01:0", "r1:0:r-not:0:0", "s1:0::1:0", "t1:0::0:0", "r2:0::0:1",
          "s2:0:s-not:01:0"}},
        {"flags read as numbers, the warning copied as written",
         storedEntryXml("a", "R", "1.0") + storedEntryXml("b", "R", " 1") + storedEntryXml("c", "R", "2") +
             storedEntryXml("d", "R", "01", "", "0,0", "1,0") + storedEntryXml("e", "R", "0", "", " 1") +
             storedEntryXml("f", "R", "1", "", "0,0"),
         {"R", "S"},
         {"PS-4711_2:1::0:0", "PS-4711_1:1:: 1:1", "a:0::0:0", "b:0::0:0", "c:2::0:0", "d:0::0,0:1,0",
          "e:0:: 1:0", "f:0::0,0:0"}},
        {"an empty RegNr is no medicine", storedEntryXml("e", "", "1", "n", "1", "1") + storedEntryXml("x", "R"),
         {"R"},
         {"PS-4711_1:1::0:0", "e:1:n:1:1", "x:0::0:0"}},
        {"an entry without RegNr", storedEntryXml("x", "R", "1", "n", "1") + noRegNr, {"R"}, {},
         err::kObjectNotSet},
        {"an entry without RegNr after a bad flag of a medicine the first item is not",
         storedEntryXml("bad", "S", "1", "", "") + noRegNr, {"R", "S"}, {}, err::kObjectNotSet},
        {"an entry without RegNr after a bad flag of the first item's medicine",
         storedEntryXml("bad", "S", "1", "", "") + noRegNr, {"S", "R"}, {}, err::kTypeMismatch},
        {"an entry without RegNr before a bad flag of the first item's medicine",
         noRegNr + storedEntryXml("bad", "S", "1", "", ""), {"S"}, {}, err::kObjectNotSet},
        {"a bad flag met only by a later item", storedEntryXml("bad", "S", "1", "", "0", "ja"), {"R", "R", "S"},
         {}, err::kTypeMismatch},
        {"an older entry without Checked", storedEntryXml("x", "R", "0", "n") + [] {
             std::string e = storedEntryXml("y", "R");
             // 20 characters remove the whole Checked element with its one-character value.
             return e.erase(e.find("<Checked>"), 20);
         }(),
         {"R"}, {}, err::kObjectNotSet},
        {"an entry without RegNr that no merge meets: every item is in the file already",
         importedBefore("2", "S") + noRegNr + importedBefore("1", "R"),
         {"R", "S"},
         {"PS-4711_2:1::0:0", "ingen:1::0:0", "PS-4711_1:1::0:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = storedPatientXml(kPnr, c.entries);
        const std::string message = messageOf(c.regNrs);
        ImportApp app;
        writePatient(app.data(kPnr + ".xml"), before);
        // Read back after writing, so a failed import is compared with the exact bytes on disk.
        const std::string stored = readFile(app.data(kPnr + ".xml"));
        // errorOf gives 0 when nothing is thrown, which the cases expecting success rely on.
        const int error = test::errorOf([&] { ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", message)); });
        EXPECT_EQ(error, c.error);
        if (c.error)
            EXPECT_EQ(readFile(app.data(kPnr + ".xml")), stored);
        else
            expectSameText(app.patient(kPnr).xml(), expectedDocument(before, message, c.wants));
    }
}

// A damaged file whose list stands inside the note of an entry: the entries
// merged fill that note. Merging b, the import meets a (merged before it)
// first and takes it out, then the entry holding it: b is handed the note
// as a stands taken out.
TEST(ReadPrescriptionFile, TheNoteOfAnEntryHoldingTheListIsReadAsTheMergedEntriesLeftIt) {
    ImportApp app;
    // The file's only list stands in entry h's note inside History, and h's RegNr 8044 is shared
    // by items a and b.
    writePatient(app.data(kPnr + ".xml"),
                 patientFileXml(patientDataXml({{"Pnr", kPnr}}),
                                "<History>" + storedEntryXml("h", "8044", "1", "<MedicalList/>") + "</History>"));
    ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", withText(fixture("three_items.xml"), "RegNr", "8044", 1)));

    const xml::Document doc = app.patient(kPnr);
    const xml::Node a = entryById(doc, "PS-4711_a");
    EXPECT_EQ(field(a, "Checked"), "0");
    // b is handed the whole text of a, as a stands at the time b is merged.
    EXPECT_EQ(field(entryById(doc, "PS-4711_b"), "ExtendedMedicalInfo"), a.text());
    EXPECT_EQ(field(entryById(doc, "PS-4711_c"), "ExtendedMedicalInfo"), "");
    // The merged entries follow h in document order, because the list they go into lies inside h.
    EXPECT_EQ(productIds(doc), (std::vector<std::string>{"h", "PS-4711_c", "PS-4711_b", "PS-4711_a"}));
}

// A damaged file: an entry of the same medicine stands inside the Checked
// of an older one (its text "1" makes the older one current), together with
// enough elements that their memory is handed back. Taking the older one
// out removes it; the merge then leaves it alone.
TEST(InsertProductNode, AnEntryThatTakingAnOlderOneOutRemovedIsLeftAlone) {
    // 1500 empty elements on each side of the nested entry.
    std::string pad;
    for (int i = 0; i < 1500; ++i)
        pad += "<f/>";
    std::string older = storedEntryXml("old", "1");
    const std::string checked = "<Checked>1</Checked>";
    // The nested Product sits inside old's Checked and shares its RegNr 1, and the Checked text
    // still reads as 1.
    older.replace(older.find(checked), checked.size(),
                  "<Checked>" + pad + "<Product><RegNr>1</RegNr></Product>" + pad + "</Checked>");
    xml::Document doc = parse("<Patient><PatientData/><MedicalList>" + older + "</MedicalList></Patient>");
    xml::Document list = entries({{"new", "1"}});
    InsertProductNode(doc, newEntry(list));
    // Setting old's Checked to 0 removes the nested entry, and the merge does not visit it
    // afterwards; only old and new remain.
    EXPECT_EQ(doc.selectAll("//Product").size(), 2u);
    EXPECT_EQ(field(entryById(doc, "old"), "Checked"), "0");
    EXPECT_EQ(field(entryById(doc, "new"), "Checked"), "1");
}

namespace {

// A scripted reply that ignores the URL and body it is posted and always returns the same status
// and body.
std::function<HttpResponse(const std::string&, const std::string&)> answer(long status, std::string body) {
    return [status, body](const std::string&, const std::string&) { return HttpResponse{status, body}; };
}

// The 28 children of a request entry in order; the interval is part of every entry.
const std::vector<std::string> kLayout = {
    "ID", "Vnr", "RegNr", "ProductName", "CompanyName", "Form", "Str", "ATCcode", "SubstitutionType",
    "CareCoverageType", "NumberOfPackages", "PackageSize", "UnstructuredDosageAdmin", "DispensingRepeatNumber",
    "TimeValue", "TimeUnit", "PrescribedBy", "PrescribedTimestamp", "Checked", "ExtendedMedicalInfo",
    "ExtendedMedicalInfoBy", "ExtendedMedicalInfoTimestamp", "InsertedBy", "InsertedTimestamp", "TakenOutBy",
    "TakenOutTimestamp", "Allergic", "AllergicHistory"};

// Two items, both with a dosage text and an interval, the second dispensed once.
std::string twoItems() {
    // A copy of the fixture's first item is added right after the original, with its own item id,
    // article number and a repeat number of 1.
    std::string text = fixture("repeat_dispensing.xml");
    const std::string open = "      <PrescriptionItemDetails>";
    const std::string close = "</PrescriptionItemDetails>\n";
    // The original item is found with its indentation, so the copy gets that indentation too.
    const std::size_t start = text.find(open);
    // The first closing tag ends the first item, and the copy is inserted right after it.
    const std::size_t end = text.find(close) + close.size();
    std::string second = text.substr(start, end - start);
    second = withText(second, "PrescriptionItemId", "2");
    second = withText(second, "ProductId", "999999");
    second = withText(second, "DispensingRepeatNumber", "1");
    return text.insert(end, second);
}

}  // namespace

TEST(BuildVnrXML, EveryItemCarriesItsArticleNumberAndNoProductData) {
    // Every entry follows kLayout, interval included even when dispensed once, and the product
    // data are left empty.
    xml::Document request = BuildVnrXML(message(twoItems()));
    EXPECT_EQ(request.xml().rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><VnrCheck>", 0), 0u);
    std::vector<xml::Node> products = request.selectAll("/VnrCheck/Product");
    ASSERT_EQ(products.size(), 2u);
    for (const xml::Node& p : products) {
        EXPECT_EQ(childNames(p), kLayout);
        for (const char* empty : {"RegNr", "ProductName", "CompanyName", "Form", "Str", "ATCcode",
                                  "SubstitutionType", "PackageSize", "ExtendedMedicalInfo", "ExtendedMedicalInfoBy",
                                  "ExtendedMedicalInfoTimestamp", "TakenOutBy", "TakenOutTimestamp"})
            EXPECT_EQ(field(p, empty), "") << empty;
        EXPECT_EQ(field(p, "CareCoverageType"), "F");
        EXPECT_EQ(field(p, "NumberOfPackages"), "1");
        EXPECT_EQ(field(p, "UnstructuredDosageAdmin"), "1 tablett på morgonen");
        EXPECT_EQ(field(p, "TimeValue"), "90");
        EXPECT_EQ(field(p, "TimeUnit"), "d");
        EXPECT_EQ(field(p, "PrescribedBy"), "Per Öberg");
        EXPECT_EQ(field(p, "InsertedBy"), "Per Öberg");
        EXPECT_EQ(field(p, "PrescribedTimestamp"), "2024-02-20T16:40:00");
        EXPECT_EQ(field(p, "InsertedTimestamp"), "2024-02-20T16:40:00");
        EXPECT_EQ(field(p, "Checked"), "1");
        EXPECT_EQ(field(p, "Allergic"), "0");
        EXPECT_EQ(field(p, "AllergicHistory"), "0");
    }
    EXPECT_EQ(field(products[0], "ID"), "PS-0220_1");
    // Vnr is the item's ProductId.
    EXPECT_EQ(field(products[0], "Vnr"), "052917");
    EXPECT_EQ(field(products[0], "DispensingRepeatNumber"), "3");
    EXPECT_EQ(field(products[1], "ID"), "PS-0220_2");
    EXPECT_EQ(field(products[1], "Vnr"), "999999");
    EXPECT_EQ(field(products[1], "DispensingRepeatNumber"), "1");
}

// Unlike the import, the request needs the dosage text and the interval of
// every item, and never reads the product data.
TEST(BuildVnrXML, RequiredSources) {
    const std::string base = withText(fixture("repeat_dispensing.xml"), "DispensingRepeatNumber", "1");
    // Each of these sources is required, and its absence fails with kObjectNotSet.
    for (const char* name : {"TimeInterval", "UnstructuredDosageAdmin", "ProductId", "PrescriptionSetId",
                             "CareCoverageType", "IssueDateAndTimeOfMessage"}) {
        // When nothing is thrown, the source's name is reported as a failure and the loop goes on.
        try {
            BuildVnrXML(message(without(base, name)));
            ADD_FAILURE() << name;
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), err::kObjectNotSet) << name;
        }
    }
    // Product-data sources may be missing; one entry is still built.
    for (const char* name : {"RegNr", "Pnmn", "Tknm", "Berf", "Strnum", "Strenh", "Atccode", "Forpstl"})
        EXPECT_EQ(BuildVnrXML(message(without(base, name))).selectAll("//Product").size(), 1u) << name;
    // Not a number is no matter here: it is never converted.
    EXPECT_EQ(field(BuildVnrXML(message(withText(base, "DispensingRepeatNumber", "ja"))).selectSingle("//Product"),
                    "DispensingRepeatNumber"),
              "ja");
}

TEST(CheckVnr, PostsTheRequestToTheServiceAndReturnsWhatParses) {
    // The service address comes from the login context; the request is posted to it with a fixed
    // path appended.
    TestApp app;
    app.ctx.login.gServer = "https://fendra.example";
    app.http.replies.push_back(answer(500, "<Svar><Status>fel</Status></Svar>"));
    xml::Document msg = message(twoItems());
    xml::Document got = CheckVnr(app.ctx, msg);
    // A status of 500 is not treated as an error: any reply that parses is returned.
    EXPECT_EQ(got.selectSingle("/Svar/Status").text(), "fel");  // whatever the status
    ASSERT_EQ(app.http.posts.size(), 1u);
    EXPECT_EQ(app.http.posts[0].url, "https://fendra.example/vistrel/vnr.asp");
    xml::Document sent;
    ASSERT_TRUE(sent.loadBytes(app.http.posts[0].body)) << sent.parseReason();
    // The posted body, parsed back, equals BuildVnrXML's output for the same message.
    EXPECT_EQ(sent.xml(), BuildVnrXML(msg).xml());
}

TEST(CheckVnr, MessageWithoutItemsIsStillPosted) {
    TestApp app;
    app.http.replies.push_back(answer(200, "<ok/>"));
    // An empty request is sent, not skipped.
    CheckVnr(app.ctx, message(fixture("no_items.xml")));
    ASSERT_EQ(app.http.posts.size(), 1u);
    xml::Document sent;
    ASSERT_TRUE(sent.loadBytes(app.http.posts[0].body));
    EXPECT_EQ(sent.xml(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><VnrCheck/>");
}

TEST(CheckVnr, AnswerThatDoesNotParseRaisesErrVnrCheck) {
    // An empty body, a body that is not well-formed and plain text all fail to parse.
    for (const std::string body : {"", "<a><b></a>", "inte xml"}) {
        TestApp app;
        app.http.replies.push_back(answer(200, body));
        try {
            CheckVnr(app.ctx, message(fixture("no_items.xml")));
            ADD_FAILURE() << body;
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), errVnrCheck);
            // A fixed header ending in CRLF, followed by the parser's reason.
            const std::string head = "Kontroll av varunummer felaktig.\r\nAnledning: ";
            EXPECT_EQ(e.description().substr(0, head.size()), head);
        }
    }
}

TEST(CheckVnr, UnreachableServerPassesUnchangedAndBadItemsSendNothing) {
    TestApp app;  // no scripted reply: the server cannot be reached
    try {
        CheckVnr(app.ctx, message(fixture("no_items.xml")));
        FAIL();
    } catch (const AppError& e) {
        // The client's error number comes through unchanged, not wrapped as errVnrCheck.
        EXPECT_EQ(e.number(), err::kServerUnreachable);
    }
    // Cleared so that only posts made by the second call are counted.
    app.http.posts.clear();
    // The item lacks TimeInterval, so building the request fails before any post is made.
    EXPECT_THROW(CheckVnr(app.ctx, message(without(fixture("repeat_dispensing.xml"), "TimeInterval"))), AppError);
    EXPECT_TRUE(app.http.posts.empty());
}
