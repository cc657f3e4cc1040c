/*
 * Tests the prescribing hand-off from the records side. CreatePrescriptionXML builds a document
 * from the login details plus either the current medicines of a patient document or a bare number,
 * and PrescriptionText turns that document into the text a page receives. OpenPrescribingPage,
 * OpenNewPrescription and OpenWebLogin drive a FakeBrowser through create, navigate, readiness
 * reads, form filling, submit and showing. The fake logs each step and can fail at a chosen step
 * or never finish loading, while CountingPause records the waits between readiness reads, so each
 * test checks an exact step log, the pauses and the message boxes shown. PrescribeForPatient is
 * tested from a patient file written to disk.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/module1.h"
#include "core/patient_file.h"
#include "fake_browser.h"
#include "patient_xml.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "records/prescribing.h"
#include "test_app.h"

namespace vistrel::test {
namespace {

using records::kFendraConnectionMessage;

// The navigated address is gServer followed by gInitXmlUrl, both set in PrescribingApp.
const std::string kUrl = "http://fendra.test/Public/Vistrel/InitXML.aspx";
// Holds non-ASCII letters, an escaped ampersand and a hyphenated Pnr; the expected documents copy
// this element unchanged through kTail, so none of it is rewritten on the way.
const char* kPatientData =
    "<PatientData><FamilyName>Söderström</FamilyName><FirstGivenName>Åsa</FirstGivenName>"
    "<Pnr>19121212-1212</Pnr><StreetName>Storgatan 12</StreetName><PostalCode>75320</PostalCode>"
    "<City>Uppsala</City><GeneralInfo>Pollen &amp; nötter</GeneralInfo><GeneralInfoBy/>"
    "<GeneralInfoTimestamp/></PatientData>";

// Checked "1" marks a current medicine, the only kind copied into the document; the raw newline in
// ExtendedMedicalInfo checks how line breaks travel, and inner lets a product be nested inside
// another.
std::string product(const std::string& id, const std::string& checked, const std::string& inner = "") {
    return "<Product><ID>" + id + "</ID><RegNr>R" + id + "</RegNr><Checked>" + checked +
           "</Checked><ExtendedMedicalInfo>rad 1\nrad 2</ExtendedMedicalInfo><Allergic>0</Allergic>" + inner +
           "</Product>";
}

// Both list and after land after PatientData inside Patient, so a case can add sections such as
// History that must not appear in the output.
std::string patientFile(const std::string& list, const std::string& after = "") {
    return std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Patient>") + kPatientData + list +
           after + "</Patient>";
}

// The username and password hold XML-special characters and quotes: prescriberPart expects & and <
// escaped while the quotes stay literal, and OpenWebLogin must pass them to the form unescaped.
struct PrescribingApp : TestApp {
    PrescribingApp() {
        ctx.login.gServer = "http://fendra.test";
        ctx.login.gInitXmlUrl = "/Public/Vistrel/InitXML.aspx";
        ctx.login.gUsername = "anna & <b>";
        ctx.login.gPassword = "lö\"sen'<";
        ctx.login.gDataPath = ctx.defaultDataPath();
    }
    FakeBrowser browser;
    CountingPause pause;
    // Declared after browser and pause, so both exist before p is built with references to them.
    records::Prescribing p{ctx, browser, pause};

    // What the document starts with for this login.
    std::string prescriberPart() const {
        // Only the opening of the document, with PrescriberInfo left open; each case appends what
        // follows, and the Path expected here is where defaultDataPath points for this test
        // folder.
        return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Patient><PrescriberInfo>"
               "<Username>anna &amp; &lt;b&gt;</Username><Password>lö\"sen'&lt;</Password><Path>" +
               dir.path() + "/in/</Path><Version>1.0.2</Version>";
    }
    // Texts of the message boxes in the order shown, for comparing whole sequences.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const ShownMessage& m : boxes.shown)
            out.push_back(m.text);
        return out;
    }
};

// ---- The document ----

struct DocumentCase {
    const char* name;
    std::optional<std::string> patient;  // none: no patient document
    // Only used when there is no patient document; the first case passes "ignored" and it appears
    // nowhere in the output.
    std::string pnr;
    // Everything expected after prescriberPart, so the case compares the whole serialised
    // document.
    std::string afterPrescriberPart;
};

// Lets googletest print a failing case by its name instead of the struct's bytes.
void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

class PrescriptionDocument : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(PrescriptionDocument, HasItsExactShape) {
    const DocumentCase& c = GetParam();
    PrescribingApp app;
    std::optional<xml::Document> patient;
    if (c.patient) {
        patient.emplace();
        ASSERT_TRUE(patient->loadXml(*c.patient)) << patient->parseReason();
    }

    // A null patient pointer selects the bare-number form, where only a Pnr element is added to
    // PrescriberInfo.
    std::optional<xml::Document> presc =
        records::CreatePrescriptionXML(app.ctx, patient ? &*patient : nullptr, c.pnr);

    ASSERT_TRUE(presc);
    EXPECT_EQ(presc->xml(), app.prescriberPart() + c.afterPrescriberPart);
    // A successful build must not show any message.
    EXPECT_TRUE(app.boxes.shown.empty());
}

// The PatientData element follows the closed PrescriberInfo, so with a patient document the Pnr
// comes from there and not from the pnr argument.
const std::string kTail = std::string("</PrescriberInfo>") + kPatientData;

// Unchecked products and the History section are dropped; a list with no current medicine, or no
// list at all, still yields an empty MedicalList; nested current products come out flattened,
// outer first.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrescriptionDocument,
    ::testing::Values(
        DocumentCase{"CurrentMedicinesInFileOrderWithAllChildren",
                     patientFile("<MedicalList>" + product("a", "1") + product("b", "0") + product("c", "1") +
                                     "</MedicalList>",
                                 "<History><AllergicHistory><RegNr>Ra</RegNr></AllergicHistory></History>"),
                     "ignored", kTail + "<MedicalList>" + product("a", "1") + product("c", "1") + "</MedicalList></Patient>"},
        DocumentCase{"NoCurrentMedicineGivesAnEmptyList",
                     patientFile("<MedicalList>" + product("b", "0") + "</MedicalList>"), "",
                     kTail + "<MedicalList/></Patient>"},
        DocumentCase{"NoMedicationListGivesAnEmptyList", patientFile(""), "",
                     kTail + "<MedicalList/></Patient>"},
        DocumentCase{"WholeNumberWithoutPatientFile", std::nullopt, "191212121212",
                     "<Pnr>191212121212</Pnr></PrescriberInfo></Patient>"},
        DocumentCase{"BeginningOfANumberWithoutPatientFile", std::nullopt, "1912",
                     "<Pnr>1912</Pnr></PrescriberInfo></Patient>"},
        // Moved one by one, as the list is built: the inner one comes out of
        // the outer one and follows it.
        DocumentCase{"CurrentProductInsideAnotherCurrentOne",
                     patientFile("<MedicalList>" + product("o", "1", product("i", "1")) + "</MedicalList>"), "",
                     kTail + "<MedicalList>" + product("o", "1") + product("i", "1") + "</MedicalList></Patient>"}),
    [](const auto& info) { return std::string(info.param.name); });

// A document with no PatientData and an empty number cannot be built: the result is empty and
// exactly one critical box titled "Vistrel" names the platform description of err::kObjectNotSet.
TEST(PrescriptionDocumentFailure, IsReportedAndGivesNothing) {
    PrescribingApp app;
    xml::Document patient;
    ASSERT_TRUE(patient.loadXml("<Patient><MedicalList>" + product("a", "1") + "</MedicalList></Patient>"));

    EXPECT_FALSE(records::CreatePrescriptionXML(app.ctx, &patient, ""));

    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text,
              "Kunde inte skapa förskrivningsfil: " + platformDescription(err::kObjectNotSet));
    EXPECT_EQ(app.boxes.shown[0].title, "Vistrel");
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::Critical);
}

// Raw newlines inside element text become &#10;, existing &#13;&#10; references stay references,
// and CDATA keeps its raw newline; no carriage return byte may appear, yet parsing the text back
// gives the same document.
TEST(PrescriptionText, CarriesLineBreaksAsReferencesAndReadsBackExactly) {
    PrescribingApp app;
    xml::Document patient;
    ASSERT_TRUE(patient.loadXml(patientFile("<MedicalList><Product><Checked>1</Checked>"
                                            "<ExtendedMedicalInfo>a\nb&#13;&#10;c&#13;</ExtendedMedicalInfo>"
                                            "<Note><![CDATA[x\ny]]></Note></Product></MedicalList>")));
    std::optional<xml::Document> presc = records::CreatePrescriptionXML(app.ctx, &patient, "");
    ASSERT_TRUE(presc);

    const std::string text = records::PrescriptionText(*presc);

    EXPECT_NE(text.find("<ExtendedMedicalInfo>a&#10;b&#13;&#10;c&#13;</ExtendedMedicalInfo>"), std::string::npos)
        << text;
    EXPECT_NE(text.find("<![CDATA[x\ny]]>"), std::string::npos) << text;  // literal content stays
    EXPECT_EQ(text.find('\r'), std::string::npos);
    xml::Document back;
    ASSERT_TRUE(back.loadXml(text)) << back.parseReason();
    // Reading back restores "a\nb\r\nc\r" exactly, so the escaping loses neither kind of line
    // break.
    EXPECT_EQ(back.selectSingle("//ExtendedMedicalInfo").text(), "a\nb\r\nc\r");
    EXPECT_EQ(back.xml(), presc->xml());
}

// ---- The hand-offs ----

TEST(OpenPrescribingPage, WaitsForThePageThenFillsSubmitsAndShows) {
    PrescribingApp app;
    // Three reads report loading, so four readiness reads and three pauses of 100 ms are expected
    // before the form is filled.
    app.browser.loadingReads = 3;
    std::optional<xml::Document> presc = records::CreatePrescriptionXML(app.ctx, nullptr, "191212121212");

    records::OpenPrescribingPage(app.p, &*presc);

    // The form name is empty for the prescribing page, which is why the field key below is
    // "/txtXml", form name then slash then field name.
    EXPECT_EQ(app.browser.log,
              (std::vector<std::string>{"create", "navigate " + kUrl, "ready", "ready", "ready", "ready",
                                        "setfield  txtXml", "submit ", "maximize", "show", "activate", "release"}));
    EXPECT_EQ(app.browser.fields.at("/txtXml"), records::PrescriptionText(*presc));
    EXPECT_EQ(app.pause.count, 3);
    EXPECT_EQ(app.pause.last, 100);
    EXPECT_TRUE(app.boxes.shown.empty());
}

// neverLoads would make any navigation time out and show the connection message, so an empty box
// list proves the window is closed before navigating.
TEST(OpenPrescribingPage, WithoutADocumentClosesItsWindowAtOnceAndSilently) {
    PrescribingApp app;
    app.browser.neverLoads = true;  // an unreachable server would add its message

    records::OpenPrescribingPage(app.p, nullptr);

    EXPECT_EQ(app.browser.log, (std::vector<std::string>{"create", "close", "release"}));
    EXPECT_EQ(app.pause.count, 0);
    EXPECT_TRUE(app.boxes.shown.empty());
}

enum class Road { PrescribingPage, NewPrescription, WebLogin };

// The prescribing-page road first builds a document from the number alone, with no patient file.
void runRoad(Road road, PrescribingApp& app) {
    switch (road) {
    case Road::PrescribingPage: {
        std::optional<xml::Document> presc = records::CreatePrescriptionXML(app.ctx, nullptr, "1912");
        records::OpenPrescribingPage(app.p, &*presc);
        break;
    }
    case Road::NewPrescription: records::OpenNewPrescription(app.p, "1912"); break;
    case Road::WebLogin: records::OpenWebLogin(app.p, "1912"); break;
    }
}

struct FailureCase {
    const char* name;
    Road road;
    // Prefix of the log entry at which the fake browser throws; matched with rfind(…, 0) == 0.
    std::string failAt;
    // The error number carried by the thrown AppError; it decides which message, if any, is shown.
    std::int32_t number;
    std::optional<std::string> message;  // none: nothing shown
    bool closed;                         // the window was closed
    bool submitted;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class HandOffFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(HandOffFailure, EndsWithItsReportAndLeavesNoHiddenWindow) {
    const FailureCase& c = GetParam();
    PrescribingApp app;
    app.browser.failAt = c.failAt;
    app.browser.failure = AppError(c.number, "Beskrivning");

    runRoad(c.road, app);

    const std::vector<std::string>& log = app.browser.log;
    EXPECT_EQ(app.messages(), c.message ? std::vector<std::string>{*c.message} : std::vector<std::string>{});
    for (const ShownMessage& m : app.boxes.shown)
        EXPECT_EQ(m.icon, Icon::Critical);
    // The window is closed at most once, and only where the case says it is.
    EXPECT_EQ(std::count(log.begin(), log.end(), "close"), c.closed ? 1 : 0) << ::testing::PrintToString(log);
    EXPECT_EQ(std::any_of(log.begin(), log.end(), [](const std::string& s) { return s.rfind("submit", 0) == 0; }),
              c.submitted);
    // Nothing follows the failing step but the closing and the release.
    if (c.failAt != "create") {
        // The first log entry starting with failAt is the failing step; everything after it must
        // be teardown.
        auto failed = std::find_if(log.begin(), log.end(),
                                   [&](const std::string& s) { return s.rfind(c.failAt, 0) == 0; });
        std::vector<std::string> after(failed + 1, log.end());
        // A failing activate is followed only by the release.
        if (c.failAt == "activate")
            EXPECT_EQ(after, std::vector<std::string>{"release"});
        else
            EXPECT_EQ(after, c.closed ? (std::vector<std::string>{"close", "release"})
                                      : std::vector<std::string>{"release"});
    } else {
        // When the browser cannot even be created nothing is left to close or release, so the log
        // holds just the create attempt.
        EXPECT_EQ(log, std::vector<std::string>{"create"});
    }
}

// Prefix of the numbered message: the error's number in brackets, then its description, as "[91]
// Beskrivning" in the cases below.
const std::string kFel = "Fel uppstod: [";

// Page and connection errors give the Fendra connection message; a gone browser stays silent; once
// the window is shown a later failure leaves it open; OpenNewPrescription numbers the other errors
// and closes its window only when the page did not load; OpenWebLogin stays silent on other
// errors.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandOffFailure,
    ::testing::Values(
        FailureCase{"PageWithoutFormOrField", Road::PrescribingPage, "setfield", err::kNoSuchMember,
                    kFendraConnectionMessage, true, false},
        FailureCase{"ServiceResponse", Road::PrescribingPage, "navigate", errServiceResponse,
                    kFendraConnectionMessage, true, false},
        FailureCase{"PageThatDidNotLoad", Road::PrescribingPage, "ready", err::kServerUnreachable,
                    kFendraConnectionMessage, true, false},
        FailureCase{"BrowserGoneIsSilent", Road::PrescribingPage, "ready", err::kBrowserGone, std::nullopt, true,
                    false},
        FailureCase{"BrowserNotStartedIsReported", Road::PrescribingPage, "create", err::kCannotStartBrowser,
                    std::string("Beskrivning"), false, false},
        FailureCase{"LoginBrowserNotStartedIsReported", Road::WebLogin, "create", err::kCannotStartBrowser,
                    std::string("Beskrivning"), false, false},
        FailureCase{"SubmitFailsSilently", Road::PrescribingPage, "submit", err::kObjectNotSet, std::nullopt, true,
                    true},
        FailureCase{"MaximiseFailsBeforeTheWindowShows", Road::PrescribingPage, "maximize", err::kBrowserGone,
                    std::nullopt, true, true},
        FailureCase{"ShownWindowStaysAfterALaterFailure", Road::PrescribingPage, "show", err::kBrowserGone,
                    std::nullopt, false, true},
        FailureCase{"NewPageWithoutForm", Road::NewPrescription, "setfield", err::kNoSuchMember,
                    kFendraConnectionMessage, false, false},
        FailureCase{"NewPageNotLoaded", Road::NewPrescription, "ready", err::kServerUnreachable,
                    kFendraConnectionMessage, true, false},
        FailureCase{"NewOtherErrorIsNumbered", Road::NewPrescription, "submit", err::kObjectNotSet,
                    kFel + "91] Beskrivning", false, true},
        FailureCase{"NewBrowserNotStartedIsNumbered", Road::NewPrescription, "create", err::kCannotStartBrowser,
                    kFel + "429] Beskrivning", false, false},
        FailureCase{"NewActivationErrorIgnored", Road::NewPrescription, "activate", err::kBrowserGone, std::nullopt,
                    false, true},
        FailureCase{"LoginPageWithoutForm", Road::WebLogin, "setfield", err::kNoSuchMember,
                    kFendraConnectionMessage, true, false},
        FailureCase{"LoginOtherErrorIsSilent", Road::WebLogin, "navigate", err::kFileNotFound, std::nullopt, true,
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

struct TimeoutCase {
    const char* name;
    Road road;
    // Expected length of the last pause, the polling interval of that road.
    int pauseMs;
};

void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }

class HandOffTimeout : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(HandOffTimeout, APageThatNeverLoadsCountsAsUnreachableAfterAMinute) {
    PrescribingApp app;
    app.browser.neverLoads = true;

    runRoad(GetParam().road, app);

    // The pauses add up to 60000 ms before the page counts as unreachable; each road then closes
    // and releases right after its last readiness read.
    EXPECT_EQ(app.pause.total, 60000);
    EXPECT_EQ(app.pause.last, GetParam().pauseMs);
    EXPECT_EQ(app.messages(), std::vector<std::string>{kFendraConnectionMessage});
    EXPECT_EQ(std::vector<std::string>(app.browser.log.end() - 3, app.browser.log.end()),
              (std::vector<std::string>{"ready", "close", "release"}));
}

// The login road polls every 500 ms, the other two every 100 ms.
INSTANTIATE_TEST_SUITE_P(Roads, HandOffTimeout,
                         ::testing::Values(TimeoutCase{"PrescribingPage", Road::PrescribingPage, 100},
                                           TimeoutCase{"NewPrescription", Road::NewPrescription, 100},
                                           TimeoutCase{"WebLogin", Road::WebLogin, 500}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OpenPrescribingPage, TheLimitIsAParameter) {
    PrescribingApp app;
    app.browser.neverLoads = true;
    // With 100 ms pauses a 300 ms limit allows exactly 300 / 100 = 3 pauses.
    app.p.pageTimeoutMs = 300;

    runRoad(Road::PrescribingPage, app);

    EXPECT_EQ(app.pause.count, 3);
}

TEST(OpenNewPrescription, ShowsTheWindowOnceLoadedThenHandsOverTheNumber) {
    PrescribingApp app;
    // One loading read gives two readiness reads; this road maximises the window once before
    // filling the form and again after submitting.
    app.browser.loadingReads = 1;

    records::OpenNewPrescription(app.p, "191212121212");

    EXPECT_EQ(app.browser.log,
              (std::vector<std::string>{"create", "navigate " + kUrl, "ready", "ready", "maximize",
                                        "setfield  txtXml", "submit ", "maximize", "show", "activate", "release"}));
    xml::Document sent;
    ASSERT_TRUE(sent.loadXml(app.browser.fields.at("/txtXml")));
    // The sent field parses to the prescriber part with only the Pnr added, the same shape as a
    // document built with no patient file.
    EXPECT_EQ(sent.xml(), app.prescriberPart() + "<Pnr>191212121212</Pnr></PrescriberInfo></Patient>");
    EXPECT_TRUE(app.boxes.shown.empty());
}

TEST(OpenWebLogin, FillsTheLoginFormAndShows) {
    PrescribingApp app;

    records::OpenWebLogin(app.p, "1912");

    // The login road fills five named fields of the form "Login", one by one, instead of sending a
    // document.
    EXPECT_EQ(app.browser.log,
              (std::vector<std::string>{"create", "navigate " + kUrl, "ready", "setfield Login txtUsername",
                                        "setfield Login txtPassword", "setfield Login txtPath",
                                        "setfield Login txtVersion", "setfield Login txtPatientPnr", "submit Login",
                                        "maximize", "show", "activate", "release"}));
    // Values go in raw, without the XML escaping the document uses.
    EXPECT_EQ(app.browser.fields,
              (std::map<std::string, std::string>{{"Login/txtUsername", "anna & <b>"},
                                                  {"Login/txtPassword", "lö\"sen'<"},
                                                  {"Login/txtPath", app.dir.path() + "/in/"},
                                                  {"Login/txtVersion", "1.0.2"},
                                                  {"Login/txtPatientPnr", "1912"}}));
}

// ---- "Ordinera" ----

struct OrdineraApp : PrescribingApp {
    // The data folder must exist before writePatient can store a file in it.
    OrdineraApp() { files::createFolder(ctx.login.gDataPath); }
    // Stores the text as a patient file: converted to Latin-1, passed through encodeBytes, and
    // written at the path PatientFilePath gives for the number.
    void writePatient(const std::string& pnr, const std::string& xmlText) {
        std::string bytes = utf8ToLatin1(xmlText);
        encodeBytes(bytes);
        writeFile(patient::PatientFilePath(ctx.login.gDataPath, pnr), bytes);
    }
};

TEST(PrescribeForPatient, HandsOverThePatientFileAsItIsOnDisk) {
    OrdineraApp app;
    // Only product b is current, so the hand-over must carry b alone after the copied PatientData.
    app.writePatient("191212121212", patientFile("<MedicalList>" + product("a", "0") + product("b", "1") +
                                                 "</MedicalList>"));

    records::PrescribeForPatient(app.p, "191212121212");

    EXPECT_TRUE(app.boxes.shown.empty());
    ASSERT_EQ(app.browser.log.back(), "release");
    xml::Document sent;
    ASSERT_TRUE(sent.loadXml(app.browser.fields.at("/txtXml")));
    EXPECT_EQ(sent.xml(), app.prescriberPart() + kTail + "<MedicalList>" + product("b", "1") +
                              "</MedicalList></Patient>");
}

// A current medicine whose note holds elements nested 200,000 deep (which
// once ran out of stack when the entry was moved into the document): handed
// over whole, as any other.
TEST(PrescribeForPatient, HandsOverAnEntryNestedFarDeeperThanAnyRealOne) {
    OrdineraApp app;
    // nested and kDeep come from the test helpers; the whole deep note must arrive in the sent
    // document unchanged.
    const std::string deep = "<Product><ID>d</ID><Checked>1</Checked><ExtendedMedicalInfo>" +
                             nested(kDeep, "x") + "</ExtendedMedicalInfo></Product>";
    app.writePatient("191212121212", patientFile("<MedicalList>" + product("a", "0") + deep + "</MedicalList>"));

    records::PrescribeForPatient(app.p, "191212121212");

    EXPECT_TRUE(app.boxes.shown.empty());
    ASSERT_EQ(app.browser.log.back(), "release");
    xml::Document sent;
    ASSERT_TRUE(sent.loadXml(app.browser.fields.at("/txtXml"))) << sent.parseReason();
    EXPECT_EQ(sent.xml(), app.prescriberPart() + kTail + "<MedicalList>" + deep + "</MedicalList></Patient>");
}

struct OrdineraFailure {
    const char* name;
    std::optional<std::string> file;  // none: no patient file
    // Expected beginning of the single message; damage reports append a reason, so only the prefix
    // is compared.
    std::string message;
    // Whether the browser was created before the failure showed up.
    bool browserUsed;
};

void PrintTo(const OrdineraFailure& c, std::ostream* os) { *os << c.name; }

class PrescribeForPatientFailure : public ::testing::TestWithParam<OrdineraFailure> {};

TEST_P(PrescribeForPatientFailure, IsReportedWithoutAHiddenWindow) {
    const OrdineraFailure& c = GetParam();
    OrdineraApp app;
    if (c.file)
        app.writePatient("191212121212", *c.file);
    // Since every page would time out, a pause count of zero shows no page was waited for.
    app.browser.neverLoads = true;  // an unreachable server would add its message

    records::PrescribeForPatient(app.p, "191212121212");

    EXPECT_EQ(app.pause.count, 0);  // no wait for a page
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text.substr(0, c.message.size()), c.message);
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::Critical);
    // A used browser must be closed and released, leaving no hidden window behind.
    if (c.browserUsed)
        EXPECT_EQ(app.browser.log, (std::vector<std::string>{"create", "close", "release"}));
    else
        EXPECT_TRUE(app.browser.log.empty());
}

// A missing or unreadable file is reported before any browser is created; a readable file without
// PatientData fails only when the document is built, after the browser exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrescribeForPatientFailure,
    ::testing::Values(OrdineraFailure{"MissingFile", std::nullopt, "Patientens fil saknas.", false},
                      OrdineraFailure{"DamagedFile", "<Patient><PatientData>", "Patientfil är skadad.\r\nAnledning: ",
                                      false},
                      OrdineraFailure{"FileWithoutPatientData", "<Patient><MedicalList/></Patient>",
                                      "Kunde inte skapa förskrivningsfil: ", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vistrel::test
