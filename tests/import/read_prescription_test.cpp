/*
 * Tests for ReadPrescriptionFile, which reads a prescription message from the inbox, merges it
 * into the patient's file in the data folder and returns the personal number it used. Each test
 * builds a fresh ImportApp, drops a fixture message in with putMessage, runs the import and then
 * inspects the patient file. The checks cover field overwrites, the order of medical entries, kept
 * notes and history, and the personal number used verbatim. They also cover encodings, stripped
 * tabs and namespace rules. Failing inputs must raise a given error number and leave the data
 * folder exactly as it was.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "import/prescription.h"
#include "import_support.h"

using namespace vistrel;
using namespace vistrel::test;
using import::ReadPrescriptionFile;

namespace {

// The personal number in the fixtures; the patient file is named after it, so tests look it up as
// kPnr + ".xml".
const std::string kPnr = "19121212-1212";

// Reads the fields in the order kPatientDataFields lists them, so one vector comparison checks
// every value and its position (nine in the tests below).
std::vector<std::string> patientFields(const xml::Document& doc) {
    std::vector<std::string> out;
    for (const char* f : patient::kPatientDataFields)
        out.push_back(patient::PatientField(doc, f).text());
    return out;
}

// Runs the import expecting an error; returns its number.
int failingImport(ImportApp& app, const std::string& path) {
    // errorOf gets the call as a lambda, so the import runs inside it and its error can be caught
    // there.
    return test::errorOf([&] { ReadPrescriptionFile(app.ctx, path); });
}

}  // namespace

TEST(ReadPrescriptionFile, NewPatientGetsFieldsAndEntriesNewestFirst) {
    ImportApp app;
    // The fixture's items end in _a, _b and _c; the expectation below lists them reversed, so the
    // newest entry is stored first.
    EXPECT_EQ(ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", fixture("three_items.xml"))), kPnr);

    xml::Document doc = app.patient(kPnr);
    // The last three fields are left empty for a new patient; the message does not supply them.
    EXPECT_EQ(patientFields(doc), (std::vector<std::string>{"Söderström", "Åsa", kPnr, "Storgatan 12", "75320",
                                                             "Uppsala", "", "", ""}));
    // PatientData comes first and MedicalList second; no other child is created.
    EXPECT_EQ(childNames(doc.root()), (std::vector<std::string>{"PatientData", "MedicalList"}));
    EXPECT_EQ(productIds(doc), (std::vector<std::string>{"PS-4711_c", "PS-4711_b", "PS-4711_a"}));
    // The message itself is the scan's business.
    EXPECT_TRUE(files::fileExists(app.in("m.xml")));
}

TEST(ReadPrescriptionFile, MessageWithoutItemsWritesPatientDataOnly) {
    ImportApp app;
    ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", fixture("no_items.xml")));
    xml::Document doc = app.patient(kPnr);
    // A message with no items adds no MedicalList element, not even an empty one.
    EXPECT_EQ(childNames(doc.root()), std::vector<std::string>{"PatientData"});
    EXPECT_EQ(patient::PatientField(doc, "City").text(), "Uppsala");
}

TEST(ReadPrescriptionFile, SecondMessageOverwritesAddressKeepsNotesAndHistoryAndGoesOnTop) {
    ImportApp app;
    const std::string history =
        "<History><AllergicHistory><RegNr>999</RegNr><AllergicStatusHistory>1</AllergicStatusHistory>"
        "<AllergicInfoHistory>Utslag</AllergicInfoHistory><AllergicInfoByHistory>Doktor A</AllergicInfoByHistory>"
        "<AllergicInfoTimestampHistory>2023-12-01 08:00:00</AllergicInfoTimestampHistory></AllergicHistory>"
        "</History>";
    // An existing file with two older entries, x and y, and a History block, written before the
    // import runs.
    writePatientXml(app.data(kPnr + ".xml"),
                    patientXml(kPnr, productXml("x", "100") + productXml("y", "200"), history));

    ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", fixture("three_items.xml")));

    xml::Document doc = app.patient(kPnr);
    // Address fields come from the message, but the last three fields keep what the existing file
    // held.
    EXPECT_EQ(patientFields(doc),
              (std::vector<std::string>{"Söderström", "Åsa", kPnr, "Storgatan 12", "75320", "Uppsala",
                                        "Pollenallergi", "Doktor A", "2023-12-01 08:00:00"}));
    // The message's entries are put before the older ones, and the older ones keep their order.
    EXPECT_EQ(productIds(doc), (std::vector<std::string>{"PS-4711_c", "PS-4711_b", "PS-4711_a", "x", "y"}));
    EXPECT_EQ(childNames(doc.root()), (std::vector<std::string>{"PatientData", "MedicalList", "History"}));
    // History is compared as serialized text, so it must come back exactly as written, after
    // MedicalList.
    EXPECT_EQ(doc.selectSingle("//History").xml(), history);
}

TEST(ReadPrescriptionFile, EmptyMessageFieldsEmptyThePatientFields) {
    ImportApp app;
    writePatientXml(app.data(kPnr + ".xml"), patientXml(kPnr, ""));
    // An element present but empty overwrites the stored value with empty text rather than keeping
    // the old value.
    std::string msg = withText(fixture("no_items.xml"), "StreetName", "");
    msg = withText(msg, "FirstGivenName", "");
    ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", msg));
    xml::Document doc = app.patient(kPnr);
    EXPECT_EQ(patient::PatientField(doc, "StreetName").text(), "");
    EXPECT_EQ(patient::PatientField(doc, "FirstGivenName").text(), "");
    // A field the message does not blank keeps the message's value.
    EXPECT_EQ(patient::PatientField(doc, "FamilyName").text(), "Söderström");
}

TEST(ReadPrescriptionFile, NumberIsUsedExactlyAsWritten) {
    // The number is not normalized: spaces, a missing dash or twelve digits all go into the file
    // name and the Pnr field unchanged.
    for (const std::string pnr : {"19121212-1212", "191212121212", " 1912 1212-1212"}) {
        ImportApp app;
        EXPECT_EQ(ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", withText(fixture("no_items.xml"),
                                                                                 "IdValue", pnr))),
                  pnr);
        EXPECT_EQ(app.dataFiles(), std::vector<std::string>{pnr + ".xml"});
        EXPECT_EQ(patient::PatientField(app.patient(pnr), "Pnr").text(), pnr);
    }
}

TEST(ReadPrescriptionFile, EmptyNumberImportsIntoTheFileNamedDotXml) {
    ImportApp app;
    // An empty IdValue still imports; the returned number is empty and the file is named just
    // ".xml".
    EXPECT_EQ(ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", fixture("no_number.xml"))), "");
    EXPECT_EQ(app.dataFiles(), std::vector<std::string>{".xml"});
    EXPECT_EQ(productIds(app.patient("")).size(), 3u);
}

TEST(ReadPrescriptionFile, MessageInSingleByteEncodingKeepsItsLetters) {
    ImportApp app;
    ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", fixture("repeat_dispensing.xml")));
    xml::Document doc = app.patient("194608299180");
    // Letters outside ASCII must survive reading the message's declared encoding and writing the
    // patient file.
    EXPECT_EQ(patient::PatientField(doc, "FamilyName").text(), "Ängström");
    EXPECT_EQ(patient::PatientField(doc, "City").text(), "Malmö");
    EXPECT_EQ(field(doc.selectSingle("//Product"), "PrescribedBy"), "Per Öberg");
    EXPECT_EQ(field(doc.selectSingle("//Product"), "TimeValue"), "90");
}

TEST(ReadPrescriptionFile, TabsStoredInThePatientFileAreGoneAfterTheImport) {
    ImportApp app;
    // Product x is stored with a tab inside one of its fields.
    std::string text = patientXml(kPnr, productXml("x", "100", "1", "rad\tett"));
    writePatientXml(app.data(kPnr + ".xml"), text);
    ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", fixture("no_items.xml")));
    std::string stored = readFile(app.data(kPnr + ".xml"));
    // The stored bytes are decoded before searching, so the checks below apply to the text and not
    // to its encoded bytes.
    decodeBytes(stored);
    EXPECT_EQ(stored.find('\t'), std::string::npos);
    // The tab is dropped, not replaced by a space: "rad\tett" becomes "radett".
    EXPECT_NE(stored.find("radett"), std::string::npos);
}

// A message that fails leaves an existing patient file byte for byte as it
// was, and writes none where there was none.
TEST(ReadPrescriptionFile, FailuresWriteNothing) {
    const std::string three = fixture("three_items.xml");
    // Each case has a label for the trace, the message text and the error number the import must
    // raise.
    struct Case {
        const char* what;
        std::string message;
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
    // Each case runs twice: with no patient file, where none may appear, and with an existing one,
    // which must stay byte-identical.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            ImportApp app;
            EXPECT_EQ(failingImport(app, app.putMessage("m.xml", c.message)), c.number);
            EXPECT_TRUE(app.dataFiles().empty());
        }
        {
            ImportApp app;
            // The existing patient has one entry, so a partial rewrite would show up as a changed
            // file.
            writePatientXml(app.data(kPnr + ".xml"), patientXml(kPnr, productXml("x", "8044")));
            const std::string before = readFile(app.data(kPnr + ".xml"));
            EXPECT_EQ(failingImport(app, app.putMessage("m.xml", c.message)), c.number);
            EXPECT_EQ(readFile(app.data(kPnr + ".xml")), before);
        }
    }
}

TEST(ReadPrescriptionFile, BrokenMessageCarriesTheParsersReason) {
    ImportApp app;
    try {
        ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", fixture("broken_mismatch.xml")));
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), errPrescriptionFile);
        // The description starts with this fixed text, and the parser's reason follows it.
        const std::string head = "Receptfil är skadad.\r\nAnledning: ";
        EXPECT_EQ(e.description().substr(0, head.size()), head);
        // Something must follow the head, so the parser's reason is not empty.
        EXPECT_GT(e.description().size(), head.size());
    }
}

TEST(ReadPrescriptionFile, DamagedPatientFileIsReportedAndNotRewritten) {
    ImportApp app;
    // PatientData is never closed, so the stored file is not well-formed.
    writePatientXml(app.data(kPnr + ".xml"), "<Patient><PatientData></Patient>");
    const std::string before = readFile(app.data(kPnr + ".xml"));
    // A damaged patient file gives errPatientFile, not the message error, and the file is left
    // untouched.
    EXPECT_EQ(failingImport(app, app.putMessage("m.xml", fixture("three_items.xml"))), errPatientFile);
    EXPECT_EQ(readFile(app.data(kPnr + ".xml")), before);
}

TEST(ReadPrescriptionFile, PatientFileWithoutAFieldFailsWith91) {
    ImportApp app;
    // A well-formed patient file that holds only FamilyName lacks the other fields; reading them
    // raises kObjectNotSet.
    writePatientXml(app.data(kPnr + ".xml"), "<Patient><PatientData><FamilyName/></PatientData></Patient>");
    EXPECT_EQ(failingImport(app, app.putMessage("m.xml", fixture("no_items.xml"))), err::kObjectNotSet);
}

// Only elements in no namespace count: a message in a namespace has, for the
// import, no number at all.
TEST(ReadPrescriptionFile, ElementsInANamespaceAreNotMatched) {
    const std::string three = fixture("three_items.xml");
    const std::string open = "<NewPrescriptionMessage>";
    // The first root puts every element in a default namespace; the second only declares a prefix,
    // which is then used on IdValue alone.
    for (const std::string root : {"<NewPrescriptionMessage xmlns=\"urn:nef\">",
                                   "<NewPrescriptionMessage xmlns:n=\"urn:nef\">"}) {
        ImportApp app;
        std::string msg = three;
        msg.replace(msg.find(open), open.size(), root);
        if (root.find("xmlns:n") != std::string::npos) {
            // 9 and 10 are the lengths of "<IdValue>" and "</IdValue>", so only the tags are
            // swapped.
            msg.replace(msg.find("<IdValue>"), 9, "<n:IdValue>");
            msg.replace(msg.find("</IdValue>"), 10, "</n:IdValue>");
        }
        // Without a visible IdValue the number is missing, so the import fails and writes no file.
        EXPECT_EQ(failingImport(app, app.putMessage("m.xml", msg)), err::kObjectNotSet) << root;
        EXPECT_TRUE(app.dataFiles().empty());
    }
    // A namespace undeclared again further down lets those elements count.
    ImportApp app;
    std::string msg = fixture("no_items.xml");
    msg.replace(msg.find(open), open.size(), "<NewPrescriptionMessage xmlns=\"urn:nef\">");
    // 21 is the length of "<PrescriptionMessage>"; xmlns="" takes that subtree back out of the
    // namespace.
    msg.replace(msg.find("<PrescriptionMessage>"), 21, "<PrescriptionMessage xmlns=\"\">");
    EXPECT_EQ(ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", msg)), kPnr);
}

// A well-formed message that breaks its own document type (invalid content)
// is imported like any other: only a message that is not well-formed fails.
TEST(ReadPrescriptionFile, MessageInvalidAgainstItsDocumentTypeIsImported) {
    ImportApp app;
    std::string msg = fixture("three_items.xml");
    const std::string root = "<NewPrescriptionMessage>";
    // The internal subset declares the root EMPTY, so the content is invalid but still
    // well-formed; the import does not validate it.
    msg.insert(msg.find(root), "<!DOCTYPE NewPrescriptionMessage [<!ELEMENT NewPrescriptionMessage EMPTY>]>\n");
    EXPECT_EQ(ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", msg)), kPnr);
    EXPECT_EQ(productIds(app.patient(kPnr)).size(), 3u);
}

// Below an item the paths follow the namespaces too: a default namespace
// declared on the way down hides what it covers, and one undeclared again
// lets it count.
TEST(ReadPrescriptionFile, NamespacesBelowAnItemAreFollowed) {
    const std::string three = fixture("three_items.xml");
    {
        ImportApp app;
        std::string msg = three;
        // 6 is the length of "<Pnmn>"; once Pnmn is in a namespace it counts as missing and the
        // import fails.
        msg.replace(msg.find("<Pnmn>"), 6, "<Pnmn xmlns=\"urn:x\">");
        EXPECT_EQ(failingImport(app, app.putMessage("m.xml", msg)), err::kObjectNotSet);
    }
    ImportApp app;
    std::string msg = three;
    // 17 is the length of "<PrescriptionSet>"; everything below it, set id included, moves into
    // urn:x.
    msg.replace(msg.find("<PrescriptionSet>"), 17, "<PrescriptionSet xmlns=\"urn:x\">");
    // The set id is now in the namespace; items brought back out of it count.
    for (std::size_t at = msg.find("<PrescriptionItemDetails>"); at != std::string::npos;
         at = msg.find("<PrescriptionItemDetails>", at + 1))
        msg.replace(at, 25, "<PrescriptionItemDetails xmlns=\"\">");
    // The items are readable again, but the set id is still hidden, so the import still fails.
    EXPECT_EQ(failingImport(app, app.putMessage("m.xml", msg)), err::kObjectNotSet);
    // 19 is the length of "<PrescriptionSetId>"; once it is visible again the whole message
    // imports.
    msg.replace(msg.find("<PrescriptionSetId>"), 19, "<PrescriptionSetId xmlns=\"\">");
    EXPECT_EQ(ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", msg)), kPnr);
    // The IDs match the plain message, so the set id and item ids were read through the namespace
    // changes.
    EXPECT_EQ(productIds(app.patient(kPnr)), (std::vector<std::string>{"PS-4711_c", "PS-4711_b", "PS-4711_a"}));
}
