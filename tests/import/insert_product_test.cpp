/*
 * Tests how new product entries are merged into a patient document. A local InsertProductNode
 * merges one entry at a time on top of patient::MedicalLists, patient::AllProducts and
 * import::MergeOlderEntry. Most tests run it directly on patient XML built with patientXml and
 * productXml, then read the result through field, entryById and productIds. Later tests run the
 * real import through ReadPrescriptionFile in an ImportApp. They compare its patient file, or its
 * error number, with merging the same message item by item, across damaged and unusual patient
 * files. Flags that are not numbers fail with kTypeMismatch, and a missing RegNr fails with
 * kObjectNotSet.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "import/prescription.h"
#include "import_support.h"

using namespace vistrel;
using namespace vistrel::test;

namespace {

// The merge of one entry as the program once did it, item by item, kept as
// the reference the import's one-pass merge is held against: puts
// `product` first in the medication list of `patDoc` (creating the list, as
// the root's last child, when there is none), marks older entries of the
// same RegNr as not current and hands their note and flags on to the new
// entry. The product is moved out of its own document. Returns `patDoc`.
xml::Document& InsertProductNode(xml::Document& patDoc, xml::Node product) {
    // Only the first MedicalList receives the entry. When there is none, list stays null until a
    // list is created below.
    std::vector<xml::Node> lists = patient::MedicalLists(patDoc);
    xml::Node list = lists.empty() ? xml::Node() : lists.front();

    // newRegNr starts empty and is passed to every MergeOlderEntry call of this merge. edit
    // collects the nodes the merge takes out.
    std::optional<std::string> newRegNr;
    xml::Removals edit;
    // Entries are visited in AllProducts order, from newest to oldest, so the last matching entry
    // visited is the oldest. An entry already in edit's removals is skipped, so a node taken out
    // by an earlier step is never merged.
    for (const xml::Node& older : patient::AllProducts(patDoc))
        if (!edit.removed(older))
            import::MergeOlderEntry(edit, older, older.child("RegNr").text(), product, newRegNr);
    // If the first list itself is among the removed nodes, it is dropped and a new list is
    // created, so the entry never goes into a removed node.
    if (!list.isNull() && edit.removed(list))
        list = xml::Node();

    // A new list goes last under the root; placing it before the entry is
    // put into it gives the same document.
    if (list.isNull())
        list = patDoc.root().appendElement("MedicalList");
    // Inserting before the current first child puts the new entry first, also in a fresh empty
    // list, as the first test shows. The node moves out of the caller's product list.
    list.insertBefore(product, list.firstChild());
    return patDoc;
}

xml::Document parse(const std::string& text) {
    xml::Document doc;
    // loadXml parses text built in the test. A failure is recorded without stopping the test.
    EXPECT_TRUE(doc.loadXml(text)) << doc.parseReason();
    return doc;
}

// A product list as the import builds it: fresh entries, no note, no flags.
xml::Document entries(const std::vector<std::pair<std::string, std::string>>& idAndRegNr) {
    // Builds a VnrCheck text with one entry per pair, in the order given.
    std::string text = "<VnrCheck>";
    for (const auto& [id, regNr] : idAndRegNr) {
        std::string p = productXml(id, regNr);
        // 48 is the length of the replaced ExtendedMedicalInfoBy element whose text is U. Emptying
        // the author and, on the next lines, the time makes the entry look like one the import
        // builds.
        p.replace(p.find("<ExtendedMedicalInfoBy>U</ExtendedMedicalInfoBy>"), 48, "<ExtendedMedicalInfoBy/>");
        const std::string stamp = "<ExtendedMedicalInfoTimestamp>2024-01-01 10:00:00</ExtendedMedicalInfoTimestamp>";
        p.replace(p.find(stamp), stamp.size(), "<ExtendedMedicalInfoTimestamp/>");
        text += p;
    }
    return parse(text + "</VnrCheck>");
}

xml::Node newEntry(xml::Document& list, int i = 0) {
    // at() throws std::out_of_range for a missing index instead of reading past the end of the
    // vector.
    return list.selectAll("//Product").at(static_cast<std::size_t>(i));
}

xml::Node entryById(const xml::Document& doc, const std::string& id) {
    return patient::ProductById(doc, id);
}

// These are the three values an older entry can hand on. The defaulted == lets one EXPECT_EQ
// compare all of them.
struct Merged {
    std::string note, allergic, allergicHistory;
    bool operator==(const Merged&) const = default;
};

Merged handedOn(const xml::Document& doc, const std::string& id) {
    xml::Node p = entryById(doc, id);
    return {field(p, "ExtendedMedicalInfo"), field(p, "Allergic"), field(p, "AllergicHistory")};
}

int failingMerge(xml::Document& doc, xml::Node product) {
    // Returns only the error number the merge raises. The document may be left partly changed.
    return test::errorOf([&] { InsertProductNode(doc, product); });
}

}  // namespace

TEST(InsertProductNode, FirstEntryCreatesTheListAsTheRootsLastChild) {
    {
        xml::Document doc = patient::NewPatientXML();
        xml::Document list = entries({{"n", "100"}});
        // Comparing addresses checks that the same document comes back, not a copy.
        EXPECT_EQ(&InsertProductNode(doc, newEntry(list)), &doc);
        EXPECT_EQ(childNames(doc.root()), (std::vector<std::string>{"PatientData", "MedicalList"}));
        EXPECT_EQ(productIds(doc), std::vector<std::string>{"n"});
        EXPECT_TRUE(list.selectAll("//Product").empty());  // moved, not copied
    }
    {
        // With History present, the new list is appended after it, which makes MedicalList the
        // last child of the root.
        xml::Document doc = parse(patientXml("1", "", "<History/>"));
        xml::Document list = entries({{"n", "100"}});
        InsertProductNode(doc, newEntry(list));
        EXPECT_EQ(childNames(doc.root()), (std::vector<std::string>{"PatientData", "History", "MedicalList"}));
    }
}

TEST(InsertProductNode, NewEntryGoesFirstAndAnotherMedicineStaysAsItWas) {
    // Neither x nor y shares RegNr 300 with the new entry, so both must stay byte for byte as they
    // were.
    xml::Document doc = parse(patientXml("1", productXml("x", "100", "1", "not", "1", "1") + productXml("y", "200")));
    const std::string x = entryById(doc, "x").xml(), y = entryById(doc, "y").xml();
    xml::Document list = entries({{"n", "300"}});
    const std::string n = newEntry(list).xml();
    InsertProductNode(doc, newEntry(list));
    EXPECT_EQ(productIds(doc), (std::vector<std::string>{"n", "x", "y"}));
    // With no older entry of the same RegNr, nothing is handed on and the new entry keeps exactly
    // what it was built with.
    EXPECT_EQ(entryById(doc, "n").xml(), n);
    EXPECT_EQ(entryById(doc, "x").xml(), x);
    EXPECT_EQ(entryById(doc, "y").xml(), y);
}

TEST(InsertProductNode, SameMedicineMeansTheExactRegNr) {
    // RegNr is compared as exact text. "abc", "ABC " and "" do not match "ABC", so nothing is
    // handed on and none of them loses Checked.
    xml::Document doc = parse(patientXml(
        "1", productXml("lower", "abc", "1", "not", "1", "1") + productXml("blank", "ABC ", "1", "not", "1", "1") +
                 productXml("empty", "", "1", "not", "1", "1")));
    xml::Document list = entries({{"n", "ABC"}});
    InsertProductNode(doc, newEntry(list));
    EXPECT_EQ(handedOn(doc, "n"), (Merged{"", "0", "0"}));
    for (const char* id : {"lower", "blank", "empty"})
        EXPECT_EQ(field(entryById(doc, id), "Checked"), "1") << id;
}

TEST(InsertProductNode, OlderEntriesOfTheMedicineStopBeingCurrentAndKeepTheRest) {
    xml::Document doc = parse(patientXml("1", productXml("x", "100", "1") + productXml("y", "100", "0") +
                                                   productXml("z", "200", "1")));
    auto withoutChecked = [&](const char* id) {
        std::string s = entryById(doc, id).xml();
        // 20 is the length of a Checked element with a one-digit text. Erasing it lets the rest of
        // an entry be compared before and after the merge.
        return s.erase(s.find("<Checked>"), 20);
    };
    const std::string x = withoutChecked("x"), y = withoutChecked("y");
    xml::Document list = entries({{"n", "100"}});
    InsertProductNode(doc, newEntry(list));
    // Both older entries with RegNr 100 end at 0, whether they were current or not. z, of another
    // medicine, keeps 1.
    EXPECT_EQ(field(entryById(doc, "x"), "Checked"), "0");
    EXPECT_EQ(field(entryById(doc, "y"), "Checked"), "0");
    EXPECT_EQ(field(entryById(doc, "z"), "Checked"), "1");
    EXPECT_EQ(field(entryById(doc, "n"), "Checked"), "1");
    EXPECT_EQ(withoutChecked("x"), x);
    EXPECT_EQ(withoutChecked("y"), y);
}

// Among older entries with a note or a warning, the last one visited (the
// oldest) decides the new entry's note and flag.
TEST(InsertProductNode, TieBreakTakesTheOldestEntryWithANoteOrAWarning) {
    struct Case {
        const char* what;
        std::string list;
        Merged expected;
    } cases[] = {
        {"older note with warning wins over newer note",
         productXml("1", "R", "1", "ny", "0") + productXml("2", "R", "0", "gammal", "1"),
         {"gammal", "1", "0"}},
        {"an oldest entry without note or warning changes nothing",
         productXml("1", "R", "1", "ny", "0") + productXml("2", "R", "0", "gammal", "1") +
             productXml("3", "R", "0", "", "0"),
         {"gammal", "1", "0"}},
        {"a warning alone hands on an empty note",
         productXml("1", "R", "1", "ny", "0") + productXml("2", "R", "0", "", "1"),
         {"", "1", "0"}},
        {"the flag is copied as written", productXml("1", "R", "1", "", "01"), {"", "01", "0"}},
        {"history alone is handed on alone", productXml("1", "R", "1", "", "0", "1"), {"", "0", "1"}},
        {"history from any entry, note from the oldest",
         productXml("1", "R", "1", "", "0", "1") + productXml("2", "R", "0", "n", "0", "0"),
         {"n", "0", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xml::Document doc = parse(patientXml("1", c.list));
        xml::Document list = entries({{"n", "R"}});
        InsertProductNode(doc, newEntry(list));
        EXPECT_EQ(handedOn(doc, "n"), c.expected);
        // Author and time of a note are never handed on.
        EXPECT_EQ(field(entryById(doc, "n"), "ExtendedMedicalInfoBy"), "");
        EXPECT_EQ(field(entryById(doc, "n"), "ExtendedMedicalInfoTimestamp"), "");
    }
}

TEST(InsertProductNode, LaterItemOfTheSameMedicineInOneMessageIsTheCurrentOne) {
    // Item b is given a's RegNr 8044, so within one message the later item b makes the earlier
    // item a stop being current.
    ImportApp app;
    std::string msg = withText(fixture("three_items.xml"), "RegNr", "8044", 1);
    import::ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", msg));
    xml::Document doc = app.patient("19121212-1212");
    // Each item goes first as it is merged, so the list reads c, b, a, newest first.
    EXPECT_EQ(productIds(doc), (std::vector<std::string>{"PS-4711_c", "PS-4711_b", "PS-4711_a"}));
    EXPECT_EQ(field(entryById(doc, "PS-4711_b"), "Checked"), "1");
    EXPECT_EQ(field(entryById(doc, "PS-4711_a"), "Checked"), "0");
    EXPECT_EQ(field(entryById(doc, "PS-4711_c"), "Checked"), "1");
}

// Flags are read as numbers only on older entries of the same RegNr. An empty or non-numeric
// Allergic, Checked or AllergicHistory fails with kTypeMismatch, while the same bad flags on an
// entry with RegNr S are skipped.
TEST(InsertProductNode, FlagsThatAreNoNumberFailWith13) {
    struct Case {
        const char* what;
        std::string older;
    } cases[] = {
        {"empty Allergic", productXml("x", "R", "1", "", "")},
        {"empty Allergic beside a note", productXml("x", "R", "1", "not", "")},
        {"empty Checked", productXml("x", "R", "")},
        {"AllergicHistory ja", productXml("x", "R", "1", "", "0", "ja")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xml::Document doc = parse(patientXml("1", c.older));
        xml::Document list = entries({{"n", "R"}});
        EXPECT_EQ(failingMerge(doc, newEntry(list)), err::kTypeMismatch);
    }
    // Flags of another medicine are never read.
    xml::Document doc = parse(patientXml("1", productXml("x", "S", "", "", "")));
    xml::Document list = entries({{"n", "R"}});
    InsertProductNode(doc, newEntry(list));
    EXPECT_EQ(productIds(doc), (std::vector<std::string>{"n", "x"}));
}

TEST(InsertProductNode, EntryWithoutRegNrFailsWith91) {
    std::string older = productXml("x", "S");
    // 16 is the length of the RegNr element whose text is S. The entry belongs to another medicine
    // and still makes the merge fail.
    older.erase(older.find("<RegNr>"), 16);
    xml::Document doc = parse(patientXml("1", older));
    xml::Document list = entries({{"n", "R"}});
    EXPECT_EQ(failingMerge(doc, newEntry(list)), err::kObjectNotSet);
}

TEST(InsertProductNode, EmptyAllergicFailsTheImportAndLeavesTheFile) {
    ImportApp app;
    const std::string path = app.data("19121212-1212.xml");
    // The older entry has RegNr 19331 and an empty Allergic. The import fails on it with
    // kTypeMismatch.
    writePatientXml(path, patientXml("19121212-1212", productXml("x", "19331", "1", "", "")));
    const std::string before = readFile(path);
    try {
        import::ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", fixture("three_items.xml")));
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), err::kTypeMismatch);
    }
    // The failure comes before anything is written, so the patient file keeps its exact bytes.
    EXPECT_EQ(readFile(path), before);
}

namespace {

// The import merges a whole message in one pass over the list; it must give
// exactly what merging the items one by one with InsertProductNode gives.
struct Outcome {
    // On failure xml stays empty and error holds the number. An error of 0 means success, so both
    // are compared every time.
    std::string xml;
    int error = 0;
};

// Repeats the import by hand. It copies six patient fields from the message into the patient
// document, builds the product list with the same fixed clock as the test program, then merges
// each entry in list order. Any AppError stops it and returns its number.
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
        // selectAll returns a vector of nodes fixed before the loop, so moving each node out of
        // list does not disturb the iteration.
        for (const xml::Node& p : list.selectAll("//Product"))
            InsertProductNode(doc, p);
    } catch (const AppError& e) {
        return {"", e.number()};
    }
    return {doc.xml(), 0};
}

Outcome imported(const std::string& patientText, const std::string& message) {
    ImportApp app;
    // The patient file is written into a fresh program folder, so each case starts from the same
    // bytes. The file is read back only if the import succeeded.
    writePatientXml(app.data("19121212-1212.xml"), patientText);
    try {
        import::ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", message));
    } catch (const AppError& e) {
        return {"", e.number()};
    }
    return {app.patient("19121212-1212").xml(), 0};
}

}  // namespace

TEST(InsertProductNode, ImportOfAWholeMessageEqualsMergingItemByItem) {
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Patient><PatientData><FamilyName/><FirstGivenName/>"
        "<Pnr/><StreetName/><PostalCode/><City/><GeneralInfo/><GeneralInfoBy/><GeneralInfoTimestamp/>";
    std::string noRegNr = productXml("norreg", "x");
    // 16 is the length of the RegNr element whose text is x. Without it, the merge fails with
    // kObjectNotSet.
    noRegNr.erase(noRegNr.find("<RegNr>"), 16);
    struct Case {
        const char* what;
        std::string patient;
    } cases[] = {
        {"a list with older entries of the same medicines",
         head + "</PatientData><MedicalList>" + productXml("x", "8044", "1", "not x", "0", "1") +
             productXml("y", "19331", "1", "", "1") + productXml("z", "8044", "0", "not z", "1") +
             productXml("e", "") + "</MedicalList><History/></Patient>"},
        {"no list yet", head + "</PatientData><History/></Patient>"},
        {"an empty list", head + "</PatientData><MedicalList/></Patient>"},
        {"an entry before the list", head + productXml("early", "8044", "1", "tidig", "1") +
                                         "</PatientData><MedicalList>" + productXml("x", "8044", "1", "sen", "0") +
                                         "</MedicalList></Patient>"},
        {"entries but no list",
         head + "</PatientData><History>" + productXml("h", "12150", "1", "", "1") + "</History></Patient>"},
        {"an empty list and entries after it", head + "</PatientData><MedicalList/><History>" +
                                                   productXml("h", "12150", "1", "", "1") + "</History></Patient>"},
        {"two lists", head + "</PatientData><MedicalList>" + productXml("x", "8044") + "</MedicalList><MedicalList>" +
                          productXml("y", "8044", "1", "andra", "1") + "</MedicalList></Patient>"},
        {"an entry inside an entry",
         head + "</PatientData><MedicalList><Product>" + productXml("inner", "8044", "1", "inre", "1") +
             "<ID>outer</ID><RegNr>12150</RegNr><Checked>1</Checked><AllergicHistory>0</AllergicHistory>"
             "<ExtendedMedicalInfo/><Allergic>0</Allergic></Product></MedicalList></Patient>"},
        {"an entry without RegNr after a bad flag", head + "</PatientData><MedicalList>" +
                                                        productXml("bad", "19331", "1", "", "") + noRegNr +
                                                        "</MedicalList></Patient>"},
        {"an entry without RegNr before a bad flag", head + "</PatientData><MedicalList>" + noRegNr +
                                                         productXml("bad", "19331", "1", "", "") +
                                                         "</MedicalList></Patient>"},
    };
    // Items a and b share a medicine, so b meets a as an older entry.
    const std::string message = withText(fixture("three_items.xml"), "RegNr", "8044", 1);
    // The error number and the whole serialised document must both agree. Entry order, where a new
    // list goes and which entries become not current all count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome expected = oneByOne(c.patient, message);
        Outcome got = imported(c.patient, message);
        EXPECT_EQ(got.error, expected.error);
        EXPECT_EQ(got.xml, expected.xml);
    }
}

// A damaged file: an entry of the same medicine stands inside the Checked
// of an older one (its text "1" makes the older one current), together with
// enough elements that their memory is handed back. Taking the older one
// out removes it; the merge then leaves it alone.
TEST(InsertProductNode, AnEntryThatTakingAnOlderOneOutRemovedIsLeftAlone) {
    std::string pad;
    // 1500 empty elements are placed on each side of the nested entry.
    for (int i = 0; i < 1500; ++i)
        pad += "<f/>";
    std::string older = productXml("old", "1");
    const std::string checked = "<Checked>1</Checked>";
    older.replace(older.find(checked), checked.size(),
                  "<Checked>" + pad + "<Product><RegNr>1</RegNr></Product>" + pad + "</Checked>");
    // The nested Product has RegNr 1, the same as the new entry, so the merge visits it as an
    // older entry too.
    xml::Document doc = parse("<Patient><PatientData/><MedicalList>" + older + "</MedicalList></Patient>");
    xml::Document list = entries({{"new", "1"}});
    InsertProductNode(doc, newEntry(list));
    // Setting old's Checked to 0 replaces its content, padding and nested entry included. Only old
    // and new remain.
    EXPECT_EQ(doc.selectAll("//Product").size(), 2u);
    EXPECT_EQ(field(entryById(doc, "old"), "Checked"), "0");
    EXPECT_EQ(field(entryById(doc, "new"), "Checked"), "1");
}
