/*
 * Tests how patient files are stored and queried. It covers the exact layout of a new document,
 * scrambled saving and loading, tab removal, refusal of damaged files and saves that leave the old
 * or the new file whole even when the process is killed. It also tests the selection helpers on
 * the medicine list and LoadedPatientFile, which rereads each new version of a file. The last
 * tests compare the hand-written walks with the XPath selections they replace, on hand-picked odd
 * documents and on 400 generated ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/errors.h"
#include "core/module1.h"
#include "core/patient_file.h"
#include "fsize_limit.h"
#include "platform/files.h"
#include "platform/text.h"
#include "test_app.h"

using namespace vistrel;
namespace pf = vistrel::patient;

namespace {

using test::writePatient;

// One MedicalList entry; by default it has no note, is not allergic and is checked.
std::string product(const std::string& id, const std::string& regnr, const std::string& note = "",
                    const std::string& allergic = "0", const std::string& checked = "1") {
    return "<Product><ID>" + id + "</ID><RegNr>" + regnr + "</RegNr><Checked>" + checked +
           "</Checked><ExtendedMedicalInfo>" + note + "</ExtendedMedicalInfo><Allergic>" + allergic +
           "</Allergic></Product>";
}

// Wraps entries in a minimal Patient with an empty PatientData and one MedicalList.
xml::Document docWith(const std::string& products) {
    xml::Document doc;
    EXPECT_TRUE(doc.loadXml("<Patient><PatientData/><MedicalList>" + products + "</MedicalList></Patient>"));
    return doc;
}

// The text of the first ID child of each node, in order.
std::vector<std::string> ids(const std::vector<xml::Node>& nodes) {
    std::vector<std::string> out;
    for (auto& n : nodes)
        out.push_back(n.selectSingle("ID").text());
    return out;
}

}  // namespace

// A new document has the declaration and nine empty PatientData fields in this order, and no
// MedicalList yet.
TEST(PatientFile, NewDocumentSerialisesExactly) {
    xml::Document doc = pf::NewPatientXML();
    EXPECT_EQ(doc.xml(),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
              "<Patient><PatientData><FamilyName/><FirstGivenName/><Pnr/><StreetName/>"
              "<PostalCode/><City/><GeneralInfo/><GeneralInfoBy/><GeneralInfoTimestamp/>"
              "</PatientData></Patient>");
}

// PatientFilePath joins a folder that ends in '/' with id + ".xml". Saved bytes must not contain
// "Patient" in the clear, and decodeBytes undoes the scrambling in place. Characters beyond
// Latin-1 such as € and 日本 still come back unchanged.
TEST(PatientFile, SaveScramblesAndLoadReadsBack) {
    test::TempDir dir;
    const std::string path = pf::PatientFilePath(dir.path() + "/", "19121212-1212");
    EXPECT_EQ(path, dir.path() + "/19121212-1212.xml");
    xml::Document doc = pf::NewPatientXML();
    pf::PatientField(doc, "FamilyName").setText("Öberg");
    pf::PatientField(doc, "GeneralInfo").setText("rad 1\nrad 2 <&> ÿ þ € 日本");
    pf::SavePatientFile(doc, path);

    std::string bytes = test::readFile(path);
    EXPECT_EQ(bytes.find("Patient"), std::string::npos) << "stored in the clear";
    decodeBytes(bytes);
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);

    xml::Document back = pf::LoadPatientFile(path);
    EXPECT_EQ(pf::PatientField(back, "FamilyName").text(), "Öberg");
    EXPECT_EQ(pf::PatientField(back, "GeneralInfo").text(), "rad 1\nrad 2 <&> ÿ þ € 日本");
}

// LoadPatientFile removes tabs everywhere, inside text as well; LoadPatientFileKeepingTabs keeps
// them.
TEST(PatientFile, LoadRemovesEveryTab) {
    test::TempDir dir;
    const std::string path = dir.file("p.xml");
    writePatient(path, "<Patient>\t<PatientData><GeneralInfo>a\tb\t</GeneralInfo></PatientData></Patient>");
    xml::Document doc = pf::LoadPatientFile(path);
    EXPECT_EQ(pf::PatientField(doc, "GeneralInfo").text(), "ab");
    xml::Document kept = pf::LoadPatientFileKeepingTabs(path);
    EXPECT_EQ(pf::PatientField(kept, "GeneralInfo").text(), "a\tb\t");
}

// The description starts with a fixed prefix and must go on with a reason, and the damaged file
// stays as it was.
TEST(PatientFile, TextThatDoesNotParseIsErrPatientFileAndTheFileStays) {
    test::TempDir dir;
    const std::string path = dir.file("p.xml");
    writePatient(path, "<Patient><PatientData></Patient>");
    const std::string before = test::readFile(path);
    try {
        pf::LoadPatientFile(path);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), errPatientFile);
        EXPECT_EQ(e.description().rfind("Patientfil är skadad.\r\nAnledning: ", 0), 0u);
        EXPECT_GT(e.description().size(), std::string("Patientfil är skadad.\r\nAnledning: ").size());
    }
    EXPECT_EQ(test::readFile(path), before);
}

// A reference to what is no character would load as bytes that no save
// can write: the file is damaged, and refused as such.
TEST(PatientFile, AReferenceToNoCharacterIsADamagedFile) {
    test::TempDir dir;
    const std::string path = dir.file("p.xml");
    for (const char* reference : {"&#xD800;", "&#4294967337;", "&#1111111111111111119;", "&#0;", "&#x110000;"}) {
        writePatient(path, std::string("<Patient><PatientData><GeneralInfo>") + reference +
                               "</GeneralInfo></PatientData></Patient>");
        EXPECT_EQ(test::errorOf([&] { pf::LoadPatientFile(path); }), errPatientFile) << reference;
    }
    writePatient(path, "<Patient><PatientData><GeneralInfo>&#8364;&#1;&#x10FFFF;</GeneralInfo></PatientData></Patient>");
    EXPECT_EQ(pf::PatientField(pf::LoadPatientFile(path), "GeneralInfo").text(), "€\x01\xF4\x8F\xBF\xBF");
}

// A missing file fails with 53.
TEST(PatientFile, MissingFileIsTheFileSystemsError) {
    test::TempDir dir;
    try {
        pf::LoadPatientFile(dir.file("none.xml"));
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 53);
    }
}

// FileSizeLimit caps what this process may write at the old size plus 10 bytes, so saving 20000
// more characters fails. The old file must stay byte for byte, and it must be the only entry in
// the folder.
TEST(PatientFile, FailedSaveKeepsThePreviousFileWhole) {
    test::TempDir dir;
    const std::string path = dir.file("p.xml");
    xml::Document doc = pf::NewPatientXML();
    pf::PatientField(doc, "FamilyName").setText("Före");
    pf::SavePatientFile(doc, path);
    const std::string before = test::readFile(path);

    pf::PatientField(doc, "GeneralInfo").setText(std::string(20000, 'x'));
    {
        test::FileSizeLimit limit(before.size() + 10);
        EXPECT_THROW(pf::SavePatientFile(doc, path), AppError);
    }
    EXPECT_EQ(test::readFile(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(pf::PatientField(pf::LoadPatientFile(path), "FamilyName").text(), "Före");
}

// RegNr must match as exact text: case and a trailing blank count, a prefix does not match, and
// double and single quotes in the value work.
TEST(PatientFile, RegNrGroupMatchesExactly) {
    xml::Document doc = docWith(product("1", "abc") + product("2", "ABC") + product("3", "abc ") +
                                product("4", "abc") + product("5", "a\"b") + product("6", "it's"));
    EXPECT_EQ(ids(pf::RegNrGroup(doc, "abc")), (std::vector<std::string>{"1", "4"}));
    EXPECT_EQ(ids(pf::RegNrGroup(doc, "a\"b")), (std::vector<std::string>{"5"}));
    EXPECT_EQ(ids(pf::RegNrGroup(doc, "it's")), (std::vector<std::string>{"6"}));
    EXPECT_TRUE(pf::RegNrGroup(doc, "ab").empty());
}

// With duplicate IDs the first entry wins; an ID holding both kinds of quote still matches, and a
// missing one gives a null node.
TEST(PatientFile, ProductByIdFindsTheFirstAndTakesQuotes) {
    xml::Document doc = docWith(product("dup", "n1") + product("dup", "n2") + product("q\"'", "n3"));
    EXPECT_EQ(pf::ProductById(doc, "dup").selectSingle("RegNr").text(), "n1");
    EXPECT_EQ(pf::ProductById(doc, "q\"'").selectSingle("RegNr").text(), "n3");
    EXPECT_TRUE(pf::ProductById(doc, "none").isNull());
}

// Checked is compared as text, so "01" is neither current nor not current.
TEST(PatientFile, CurrentAndNotCurrentCompareTexts) {
    xml::Document doc = docWith(product("a", "r", "", "0", "1") + product("b", "r", "", "0", "0") +
                                product("c", "r", "", "0", "01") + product("d", "r", "", "0", "1"));
    EXPECT_EQ(ids(pf::CurrentProducts(doc)), (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(ids(pf::NotCurrentProducts(doc)), (std::vector<std::string>{"b"}));
}

TEST(PatientFile, NotedSelectionGivesOneRowPerMedicine) {
    // Newest first: m1 has a note on its newest entry and on an older one;
    // m2 only a warning; m3 nothing; m4's newest entry has nothing but an
    // older one has a note, so no row (the newest of the group decides).
    xml::Document doc = docWith(product("1", "m1", "note new") + product("2", "m2", "", "1") +
                                product("3", "m3") + product("4", "m4") +
                                product("5", "m1", "note old") + product("6", "m4", "old note"));
    EXPECT_EQ(ids(pf::NotedProducts(doc)), (std::vector<std::string>{"1", "2"}));
}

// A note of blanks beside a CDATA section is a note: the entry stays noted
// after a load and after a save and a load.
TEST(PatientFile, ANoteOfBlanksBesideCdataIsKept) {
    // Each entry's note consists only of blanks next to an empty CDATA section or a comment. Two
    // rounds check the notes right after a load and again after a save and a reload.
    test::TempDir dir;
    const std::string path = dir.file("p.xml");
    writePatient(path, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Patient><PatientData/><MedicalList>" +
                           product("1", "m1", "<![CDATA[]]> ") + product("2", "m2", " <!-- x --> ") +
                           "</MedicalList></Patient>");
    xml::Document doc = pf::LoadPatientFile(path);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(ids(pf::NotedProducts(doc)), (std::vector<std::string>{"1", "2"})) << round;
        EXPECT_EQ(pf::ProductById(doc, "1").child("ExtendedMedicalInfo").text(), " ") << round;
        EXPECT_EQ(pf::ProductById(doc, "2").child("ExtendedMedicalInfo").text(), "  ") << round;
        pf::SavePatientFile(doc, path);
        doc = pf::LoadPatientFile(path);
    }
}

// Only the AllergicHistory with RegNr r1 is found; the document has one History and one
// MedicalList.
TEST(PatientFile, HistoryEntriesAreFoundByRegNr) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadXml(
        "<Patient><PatientData/><MedicalList><Product><RegNr>r1</RegNr><AllergicHistory>1</AllergicHistory>"
        "</Product></MedicalList><History><AllergicHistory><RegNr>r1</RegNr><AllergicStatusHistory>1"
        "</AllergicStatusHistory></AllergicHistory><AllergicHistory><RegNr>r2</RegNr></AllergicHistory>"
        "</History></Patient>"));
    auto found = pf::HistoryEntries(doc, "r1");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].selectSingle("AllergicStatusHistory").text(), "1");
    EXPECT_EQ(pf::HistoryElements(doc).size(), 1u);
    EXPECT_EQ(pf::MedicalLists(doc).size(), 1u);
}

// The stored byte 0 cannot be unscrambled, so the load fails with 5 and the file is left as it
// was.
TEST(PatientFile, AStoredCharacterThatCannotBeUnscrambledIsInvalidArgument) {
    test::TempDir dir;
    const std::string path = dir.file("p.xml");
    test::writeFile(path, std::string("\x41\x00\x41", 3));
    const std::string before = test::readFile(path);
    EXPECT_EQ(test::errorOf([&] { pf::LoadPatientFile(path); }), 5);
    EXPECT_EQ(test::readFile(path), before);
}

namespace {

// A patient file of `entries` entries with realistic lengths.
xml::Document largePatient(int entries, const std::string& familyName) {
    // Builds 10000 entries like these, which makes one save take long enough to be killed part
    // way. RegNr cycles through 5000 to 5299.
    xml::Document doc = pf::NewPatientXML();
    pf::PatientField(doc, "FamilyName").setText(familyName);
    xml::Node list = doc.root().appendElement("MedicalList");
    for (int i = 0; i < entries; ++i) {
        xml::Node p = list.appendElement("Product");
        p.appendElement("ID", "SET" + std::to_string(i) + "_" + std::to_string(i));
        p.appendElement("RegNr", std::to_string(5000 + i % 300));
        p.appendElement("ProductName", "Alvedon filmdragerad tablett 500 mg");
        p.appendElement("UnstructuredDosageAdmin", "1 tablett vid behov, högst 4 per dygn");
        p.appendElement("Checked", "1");
    }
    return doc;
}

}  // namespace

// A program killed while it saves leaves the file with its old content or
// its new one, whole; whatever the save had begun is gone after the next
// save of that file, so nothing piles up however often it happens.
TEST(PatientFile, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole) {
    test::TempDir dir;
    const std::string name = "19121212-1212.xml";
    const std::string path = dir.file(name);
    const xml::Document before = largePatient(10000, "Före"), after = largePatient(10000, "Efter");
    // Saving `after` and then `before` gives the bytes of both contents and times one save of this
    // size.
    pf::SavePatientFile(after, path);
    const std::string newBytes = test::readFile(path);
    const auto start = std::chrono::steady_clock::now();
    pf::SavePatientFile(before, path);
    const auto oneSave = std::chrono::steady_clock::now() - start;
    const std::string oldBytes = test::readFile(path);

    std::mt19937 random(4711);
    const long saveMicros = std::chrono::duration_cast<std::chrono::microseconds>(oneSave).count();
    // Kill moments run from half a save to four saves, so kills land at many points inside a save
    // and between saves.
    std::uniform_int_distribution<long> moment(saveMicros / 2, saveMicros * 4);
    int leftBehind = 0;
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child alternates the two contents until SIGKILL, so none of its cleanup runs.
        if (child == 0) {
            // Saves one content after the other until it is killed.
            for (int i = 0;; ++i)
                pf::SavePatientFile(i % 2 == 0 ? after : before, path);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        const std::string now = test::readFile(path);
        // After any kill the file must be exactly one of the two contents.
        ASSERT_TRUE(now == oldBytes || now == newBytes) << "the file is neither the old nor the new one";
        const std::vector<std::string> names = test::namesIn(dir.path());
        // At most the file and one temporary file of that name may be left.
        ASSERT_LE(names.size(), 2u);
        for (const std::string& n : names) {
            if (n == name)
                continue;
            ++leftBehind;
            EXPECT_EQ(n, files::temporaryName(name));
        }
        // One more save removes whatever the killed save left behind.
        pf::SavePatientFile(before, path);
        EXPECT_EQ(test::namesIn(dir.path()), std::vector<std::string>{name});
        EXPECT_EQ(test::readFile(path), oldBytes);
    }
    // Not asserted, since it depends on timing: how many kills met a save.
    std::cout << "kills that left a temporary file: " << leftBehind << " of 25\n";
}

// v1 and v2 are the same size, so a change must be noticed even when the size stays the same. A
// failed load keeps nothing, and the next good version is read again.
TEST(LoadedPatientFile, ReadsEachNewVersionAndKeepsNoneOnFailure) {
    test::TempDir dir;
    const std::string path = dir.file("p.xml");
    const std::string v1 = "<Patient><PatientData><Pnr>1</Pnr></PatientData></Patient>";
    const std::string v2 = "<Patient><PatientData><Pnr>2</Pnr></PatientData></Patient>";  // same size
    writePatient(path, v1);
    pf::LoadedPatientFile loaded;
    // Loading again with no change gives the same content.
    EXPECT_EQ(pf::PatientField(*loaded.load(path), "Pnr").text(), "1");
    EXPECT_EQ(pf::PatientField(*loaded.load(path), "Pnr").text(), "1");

    // Every way the program writes a file makes a new version.
    xml::Document v3;
    ASSERT_TRUE(v3.loadXml("<Patient><PatientData><Pnr>3</Pnr></PatientData></Patient>"));
    pf::SavePatientFile(v3, path);
    EXPECT_EQ(pf::PatientField(*loaded.load(path), "Pnr").text(), "3");
    writePatient(path, v2);
    EXPECT_EQ(pf::PatientField(*loaded.load(path), "Pnr").text(), "2");

    std::filesystem::remove(path);
    EXPECT_EQ(test::errorOf([&] { loaded.load(path); }), err::kFileNotFound);
    test::writeFile(path, "not scrambled");
    EXPECT_EQ(test::errorOf([&] { loaded.load(path); }), errPatientFile);
    writePatient(path, v1);
    EXPECT_EQ(pf::PatientField(*loaded.load(path), "Pnr").text(), "1");
}

namespace {

// Parses `text` and reports the parser's reason if it fails.
xml::Document loadText(const std::string& text) {
    xml::Document doc;
    EXPECT_TRUE(doc.loadXml(text)) << doc.parseReason() << text;
    return doc;
}

}  // namespace

// The walks stand for XPath selections: they must pick the very element
// the selection picks first, also in files no program writes.
TEST(PatientSelections, AFieldIsWhatTheSelectionPicksFirst) {
    // Cases include a missing field, PatientData after another child, a Patient nested in a field,
    // PatientData under a root that is not Patient, and two PatientData elements.
    const char* docs[] = {
        "<Patient><PatientData><GeneralInfo>a</GeneralInfo></PatientData></Patient>",
        "<Patient><PatientData/></Patient>",
        "<Patient><MedicalList/><PatientData><GeneralInfo>late</GeneralInfo></PatientData></Patient>",
        "<Patient><PatientData><FamilyName><Patient><PatientData><GeneralInfo>nested</GeneralInfo></PatientData>"
        "</Patient></FamilyName><GeneralInfo>outer</GeneralInfo></PatientData></Patient>",
        "<Root><PatientData><GeneralInfo>no Patient</GeneralInfo></PatientData>"
        "<Patient><PatientData><GeneralInfo>b</GeneralInfo><GeneralInfo>c</GeneralInfo></PatientData></Patient>"
        "</Root>",
        "<Patient><Other><GeneralInfo>x</GeneralInfo></Other><PatientData><x/><GeneralInfo>y</GeneralInfo>"
        "</PatientData><PatientData><GeneralInfo>z</GeneralInfo></PatientData></Patient>",
    };
    for (const char* text : docs) {
        const xml::Document doc = loadText(text);
        for (const char* field : {"GeneralInfo", "FamilyName", "Missing"})
            EXPECT_TRUE(patient::PatientField(doc, field) ==
                        doc.selectSingle(std::string("//Patient/PatientData/") + field))
                << text << " " << field;
    }
}

// The IDs tried include a leading blank, both quotes, an empty ID and one that no entry has. The
// documents include entries inside History, nested entries and IDs made of several pieces.
TEST(PatientSelections, AProductByIdIsWhatTheSelectionPicksFirst) {
    const std::string docs[] = {
        "<Patient><MedicalList><Product><ID>a</ID></Product><Product><ID>b</ID></Product>"
        "<Product><ID>a</ID></Product></MedicalList></Patient>",
        "<Patient><MedicalList><Product><Vnr>1</Vnr><ID>x</ID><ID>b</ID></Product></MedicalList></Patient>",
        "<Patient><MedicalList><Product><ID><i>a</i><i>\"b'</i></ID></Product><Product><ID> b</ID></Product>"
        "</MedicalList></Patient>",
        "<Patient><History><Product><ID>b</ID></Product></History><MedicalList><Product><X><ID>a</ID></X>"
        "<Product><ID>a</ID></Product></Product><Product><ID>a</ID></Product></MedicalList></Patient>",
        "<Patient><MedicalList><Product/><Product><ID/></Product></MedicalList></Patient>",
    };
    for (const std::string& text : docs) {
        const xml::Document doc = loadText(text);
        for (const char* id : {"a", "b", " b", "a\"b'", "", "none"})
            EXPECT_TRUE(patient::ProductById(doc, id) == doc.selectSingle("//Product[ID = $id]", {{"id", id}}))
                << text << " [" << id << "]";
    }
}

namespace {

// The selection that NotedProducts stands for, run by the XPath engine.
constexpr const char* kNotedQuery =
    "//Product[(ExtendedMedicalInfo != \"\" or Allergic = 1) and (not(RegNr = preceding::RegNr))]";

// Wraps `body` in a Patient with an empty PatientData.
xml::Document load(const std::string& body) {
    xml::Document doc;
    EXPECT_TRUE(doc.loadXml("<Patient><PatientData/>" + body + "</Patient>")) << doc.parseReason() << body;
    return doc;
}

// The lists must have the same length and the same node at each place. ASSERT stops at the first
// difference.
void expectSame(const std::vector<xml::Node>& fast, const std::vector<xml::Node>& slow,
                const std::string& what) {
    ASSERT_EQ(fast.size(), slow.size()) << what;
    for (std::size_t i = 0; i < fast.size(); ++i)
        ASSERT_TRUE(fast[i] == slow[i]) << what;
}

// The walks of the patient file against the selections they stand for.
void expectSameAsQuery(const xml::Document& doc, const std::string& what) {
    expectSame(patient::NotedProducts(doc), doc.selectAll(kNotedQuery), what);
    const patient::CurrentAndNotCurrent byChecked = patient::ProductsByChecked(doc);
    expectSame(byChecked.current, doc.selectAll("//Product[Checked = \"1\"]"), what);
    expectSame(byChecked.notCurrent, doc.selectAll("//Product[Checked = \"0\"]"), what);
    expectSame(byChecked.all, doc.selectAll("//Product"), what);
}

// Builds random patient bodies full of edge texts; a fixed seed makes each document the same on
// every run.
class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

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

    // pick(n) is uniform over 0..n, both ends included, so chance(10) is true for 10 of the 100
    // values of pick(99).
    int pick(int n) { return std::uniform_int_distribution<int>(0, n)(rng_); }
    bool chance(int percent) { return pick(99) < percent; }
    template <typename F>
    std::string repeat(int n, F f) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += f();
        return out;
    }
    std::string of(const std::vector<std::string>& values) {
        // One of `values`, chosen uniformly.
        return values[static_cast<std::size_t>(pick(static_cast<int>(values.size()) - 1))];
    }
    std::string element(const std::string& name, const std::string& text) {
        return "<" + name + ">" + text + "</" + name + ">";
    }

    // The RegNr values include the same number with a leading blank, a leading zero, CDATA around
    // it or an element inside it. The walks must compare these as the selection does.
    std::string regNr() {
        return of({"5001", "5002", "5003", "", " 5001", "05001", "<![CDATA[5002]]>", "50<b>01</b>"});
    }
    // Allergic = 1 converts the text to a number, so these texts probe which forms count as 1:
    // with blanks, with decimals, with signs or exponents, or not numbers at all.
    std::string allergic() {
        return of({"1", "0", " 1 ", "1.0", "x", "", "01", "-1", "+1", "1e0", ".5", "1.", "\n1\n", "1 1",
                   "\t1", "-", ".", "1.000", "2"});
    }
    // Listing the empty note twice makes it more likely.
    std::string note() { return of({"", "", "n", " ", "<i/>", "<i>t</i>", "<![CDATA[]]>"}); }

    std::string history() {
        return "<AllergicHistory>" + element("RegNr", regNr()) + "<AllergicStatusHistory>1</AllergicStatusHistory>"
               "</AllergicHistory>";
    }

    // Each child appears zero, one or two times. An entry is nested inside another at most one
    // level deep, since only depth 0 can add a nested one.
    std::string product(int depth) {
        std::string out = "<Product><ID>x</ID>";
        // 10% of entries get no RegNr, 9% (90% of 10%) get two and 81% get one.
        const int regNrs = chance(10) ? 0 : chance(10) ? 2 : 1;
        for (int i = 0; i < regNrs; ++i)
            out += element("RegNr", regNr());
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
        // Only an entry at depth 0 can contain another entry.
        if (depth == 0 && chance(3))
            out += product(1);
        return out + "</Product>";
    }
};

}  // namespace

// Entry 1 is the newest A. B's newest entry, 3, has no note, so B is left out. " 1 " and "1.0"
// count as allergic and "x" does not, and 6 and 7, which have no RegNr, are each listed.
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

// Odd documents where a walk could differ from the selection: no list, empty entries, a history
// before the list, nested entries, several values of one child, and entries outside a list.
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
        // A child of more than one piece reads as all its pieces together.
        "<MedicalList><Product><RegNr>50</RegNr><Allergic>1</Allergic></Product>"
        "<Product><RegNr>5<b>0</b></RegNr><Allergic>1</Allergic></Product>"
        "<Product><RegNr>7<!--c-->0</RegNr><Allergic>1</Allergic></Product>"
        "<Product><RegNr>70</RegNr><ExtendedMedicalInfo><![CDATA[]]>x</ExtendedMedicalInfo></Product>"
        "<Product><RegNr>80</RegNr><ExtendedMedicalInfo><b/></ExtendedMedicalInfo>"
        "<Allergic>0<?p?>1</Allergic></Product>"
        "<Product><RegNr>90</RegNr><Allergic>1</Allergic><ExtendedMedicalInfo/></Product></MedicalList>",
        // An entry within an entry's child, and within a child's pieces.
        "<MedicalList><Product><Product>x</Product><RegNr>A</RegNr><Allergic>1</Allergic></Product>"
        "<Product><Note><Product><RegNr>B</RegNr><Allergic>1</Allergic></Product></Note>"
        "<RegNr>B</RegNr><Allergic>1</Allergic></Product></MedicalList>",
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

// 400 seeds give 400 different documents; each body is printed with any failure so it can be
// rerun.
TEST(ProductWalks, AgreeWithTheSelectionOnGeneratedFiles) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        Generator gen(seed);
        const std::string body = gen.document();
        expectSameAsQuery(load(body), body);
    }
}
