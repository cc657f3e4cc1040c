#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <regex>

#include "core/patient_file.h"
#include "fake_browser.h"
#include "fendra_standin.h"
#include "patient_xml.h"
#include "import/read_folder.h"
#include "platform/files.h"
#include "records/prescribing.h"
#include "test_app.h"

namespace vistrel::test {
namespace {

const char* kPage = "/Public/Vistrel/InitXML.aspx";

struct StandInApp : TestApp {
    StandInApp() {
        files::createFolder(ctx.inFolder());
        files::createFolder(ctx.defaultDataPath());
        // The document is built from these login fields; the username and password match the
        // single user parsed below, whose signature later shows up as PrescribedBy.
        ctx.login.gDataPath = ctx.defaultDataPath();
        ctx.login.gUsername = "demo";
        ctx.login.gPassword = "Hemlis42";
        // Set before start() so that no line is lost.
        standIn.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            logLines.push_back(line);
        };
        standIn.start();
        client = std::make_unique<httplib::Client>("127.0.0.1", standIn.port());
    }
    // Members are constructed before the constructor body runs, so standIn already exists when the
    // body sets its log and starts it.
    fendra::StandIn standIn{fendra::parseUsers("[demo]\npassword = Hemlis42\nsignature = Doktor Demo\n")};
    std::unique_ptr<httplib::Client> client;
    import::FailingMessages failing;
    std::mutex logMutex;
    std::vector<std::string> logLines;

    std::string documentFor(const std::string& pnr) {
        // nullptr means no stored patient: the document carries only the personal number.
        return records::PrescriptionText(*records::CreatePrescriptionXML(ctx, nullptr, pnr));
    }
    httplib::Result post(const std::string& path, const char* field, const std::string& value) {
        return client->Post(path.c_str(), httplib::Params{{field, value}});
    }
    // Posts the document and presses the page's button.
    httplib::Result prescribe(const std::string& document) {
        // Two requests: the document post returns a page with a form, and pressButton submits that
        // form's token.
        return pressButton(post(kPage, "txtXml", document));
    }
    httplib::Result pressButton(const httplib::Result& page) {
        // A non-200 page marks the test failed but still goes on to the token search.
        EXPECT_TRUE(page && page->status == 200);
        std::smatch token;
        // Without a page or a hex token, a failed Result is returned so the caller's ASSERT_TRUE
        // stops the test instead of posting.
        if (!page || !std::regex_search(page->body, token, std::regex("name=\"token\" value=\"([0-9a-f]+)\"")))
            return httplib::Result{nullptr, httplib::Error::Unknown};
        // token[1] is the captured hex digits without the surrounding attribute text.
        return post(fendra::kDemoPrescribePath, "token", token[1]);
    }
    std::vector<std::string> inFiles() const {
        std::vector<std::string> names;
        for (const auto& f : files::listFiles(ctx.inFolder()))
            names.push_back(f.name);
        return names;
    }
};

TEST(StandInPrescribingPage, OffersAFirstFormWithTheFieldAtTheSettingsPath) {
    for (const std::string& path : {std::string(kPage), std::string("/Andra+sidan/Init.aspx")}) {
        SCOPED_TRACE(path);
        fendra::StandIn standIn;
        standIn.prescribingPath = path;
        standIn.start();
        httplib::Client client("127.0.0.1", standIn.port());

        httplib::Result page = client.Get(path.c_str());
        httplib::Result near = client.Get("/Andra+sidan/InitXaspx");

        ASSERT_TRUE(page && near);
        EXPECT_EQ(page->status, 200);
        EXPECT_EQ(near->status, 404);
        // The txtXml field must come after the form opens.
        const std::size_t form = page->body.find("<form");
        ASSERT_NE(form, std::string::npos);
        EXPECT_LT(form, page->body.find("name=\"txtXml\""));
    }
}

TEST(StandInPrescribingPage, WritesAMessageThatImportsIntoTheNewPatientsFile) {
    StandInApp app;

    httplib::Result done = app.prescribe(app.documentFor("191212121212"));

    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, 200) << done->body;
    // Exactly one message is written, with an XML name.
    const std::vector<std::string> written = app.inFiles();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(files::endsInXml(written[0])) << written[0];

    // The import consumes the message: the in-folder is empty afterwards and the new patient file
    // holds one product.
    EXPECT_TRUE(import::ReadFolder(app.ctx, app.failing));

    EXPECT_TRUE(app.inFiles().empty());
    xml::Document patient =
        patient::LoadPatientFile(patient::PatientFilePath(app.ctx.login.gDataPath, "191212121212"));
    const std::vector<xml::Node> products = patient::AllProducts(patient);
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].selectSingle("ProductName").text(), "Alvedon");
    EXPECT_EQ(products[0].selectSingle("Checked").text(), "1");
    EXPECT_EQ(products[0].selectSingle("PrescribedBy").text(), "Doktor Demo");
    EXPECT_EQ(patient::PatientField(patient, "Pnr").text(), "191212121212");
}

TEST(StandInPrescribingPage, KeepsAKnownPatientsNameThroughTheImport) {
    StandInApp app;
    xml::Document patient;
    ASSERT_TRUE(patient.loadXml(
        "<Patient><PatientData><FamilyName>Söderström</FamilyName><FirstGivenName>Åsa</FirstGivenName>"
        "<Pnr>19121212-1212</Pnr><StreetName>Storgatan 12</StreetName><PostalCode>75320</PostalCode>"
        "<City>Uppsala</City><GeneralInfo/><GeneralInfoBy/><GeneralInfoTimestamp/></PatientData></Patient>"));
    // Saved and loaded back so the document is built from the stored copy; with a copy given, the
    // personal number argument is left empty.
    patient::SavePatientFile(patient, patient::PatientFilePath(app.ctx.login.gDataPath, "19121212-1212"));
    xml::Document copy = patient::LoadPatientFile(patient::PatientFilePath(app.ctx.login.gDataPath, "19121212-1212"));

    ASSERT_TRUE(app.prescribe(records::PrescriptionText(*records::CreatePrescriptionXML(app.ctx, &copy, ""))));
    ASSERT_TRUE(import::ReadFolder(app.ctx, app.failing));

    xml::Document after = patient::LoadPatientFile(patient::PatientFilePath(app.ctx.login.gDataPath, "19121212-1212"));
    EXPECT_EQ(patient::PatientField(after, "FamilyName").text(), "Söderström");
    EXPECT_EQ(patient::PatientField(after, "City").text(), "Uppsala");
    EXPECT_EQ(patient::AllProducts(after).size(), 1u);
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // Counts non-overlapping hits by skipping past each one: "aa" in "aaaa" gives 2.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// As many current medicines as the largest patient files hold, each entry as
// long as an imported one: the document is about 350 KB.
TEST(StandInPrescribingPage, TakesTheDocumentOfAPatientWithThreeHundredCurrentMedicines) {
    StandInApp app;
    const std::string pnr = "19121212-1212";
    const std::string file = patient::PatientFilePath(app.ctx.login.gDataPath, pnr);
    std::string products;
    // Counting down stores medicine 300 first and medicine 1 last; after the import the new
    // product sits at index 0 and medicine 1 at index 300.
    for (int i = 300; i >= 1; --i) {
        const std::string n = std::to_string(i);
        // Each entry gets its own ID, Vnr and RegNr; for i = 7 these are PS-2024-7_1, 100007 and
        // 20007.
        products += productXml(
            {{"ID", "PS-2024-" + n + "_1"}, {"Vnr", std::to_string(100000 + i)}, {"RegNr", std::to_string(20000 + i)},
             {"ProductName", "Läkemedel nummer " + n}, {"CompanyName", "Läkemedelsbolaget Norden AB"},
             {"Form", "Filmdragerad tablett"}, {"PackageSize", "100 st (blister)"},
             {"UnstructuredDosageAdmin",
              "1 tablett morgon och kväll i 14 dagar, därefter 1 tablett på morgonen. Tas med ett glas "
              "vatten, helst i samband med måltid. Vid biverkningar: kontakta förskrivaren."},
             {"PrescribedBy", "Karin Lindqvist, Vårdcentralen Storgatan"},
             {"InsertedBy", "Karin Lindqvist, Vårdcentralen Storgatan"}});
    }
    // Written scrambled, as LoadPatientFile expects to find it.
    writePatient(file, storedPatientXml(pnr, products));
    xml::Document copy = patient::LoadPatientFile(file);
    const std::string document =
        records::PrescriptionText(*records::CreatePrescriptionXML(app.ctx, &copy, ""));
    // Makes sure the document really is large, so the test exercises a big post.
    ASSERT_GE(document.size(), 330'000u);

    // Posted separately from pressButton so that the page between the two requests can be checked:
    // all 300 medicines appear in table cells.
    httplib::Result page = app.post(kPage, "txtXml", document);

    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200) << page->body.substr(0, 500);
    EXPECT_EQ(occurrences(page->body, "<td>Läkemedel nummer "), 300u);
    EXPECT_NE(page->body.find("<td>Läkemedel nummer 300</td>"), std::string::npos);
    httplib::Result done = app.pressButton(page);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, 200) << done->body;
    ASSERT_TRUE(import::ReadFolder(app.ctx, app.failing));
    const std::vector<xml::Node> after = patient::AllProducts(patient::LoadPatientFile(file));
    // 300 stored medicines plus the newly prescribed one.
    ASSERT_EQ(after.size(), 301u);
    EXPECT_EQ(after[0].selectSingle("ProductName").text(), "Alvedon");
    EXPECT_EQ(after[0].selectSingle("PrescribedBy").text(), "Doktor Demo");
    EXPECT_EQ(after[300].selectSingle("ProductName").text(), "Läkemedel nummer 1");
}

struct TooLargeCase {
    const char* name;
    const char* path;
    const char* contentType;
    // When true, the body goes through a content provider, which httplib sends chunked.
    bool chunked;  // sent without a length, as it comes
};

// Lets gtest print a case by its name.
void PrintTo(const TooLargeCase& c, std::ostream* os) { *os << c.name; }

class StandInTooLarge : public ::testing::TestWithParam<TooLargeCase> {};

// A browser shows whatever page comes back: a post over the limit gets a
// short page of the stand-in's own, never an empty answer.
TEST_P(StandInTooLarge, AnswersWithAShortPageOfItsOwn) {
    const TooLargeCase& c = GetParam();
    StandInApp app;
    // The whole body is seven bytes longer than kMaxPostBytes because of the field name prefix.
    const std::string body = "txtXml=" + std::string(fendra::kMaxPostBytes, 'x');

    httplib::Result answer =
        c.chunked ? app.client->Post(c.path,
                                     [&](std::size_t offset, httplib::DataSink& sink) {
                                         // At most 1 MiB per call from offset; a 2.5 MiB body
                                         // would go as 1, 1 and 0.5 MiB, with done() after the
                                         // last piece.
                                         const std::size_t n = std::min<std::size_t>(1 << 20, body.size() - offset);
                                         sink.write(body.data() + offset, n);
                                         if (offset + n == body.size())
                                             sink.done();
                                         return true;
                                     },
                                     c.contentType)
                  : app.client->Post(c.path, body, c.contentType);

    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 413);
    // rfind at position 0 is a starts-with test, so a charset suffix is allowed.
    EXPECT_EQ(answer->get_header_value("Content-Type").rfind("text/html", 0), 0u);
    EXPECT_LT(answer->body.size(), 2000u);
    EXPECT_NE(answer->body.find("<h1>För stor förfrågan</h1>"), std::string::npos) << answer->body;
    {
        std::lock_guard<std::mutex> lock(app.logMutex);
        // No line starts with "prescription document", so the oversized post was never handled as
        // a document.
        for (const std::string& line : app.logLines)
            EXPECT_EQ(line.rfind("prescription document", 0), std::string::npos) << line;
    }
    httplib::Result next = app.client->Get(kPage);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
}

// The login case shows that the limit also holds on that path, with an XML content type.
INSTANTIATE_TEST_SUITE_P(Cases, StandInTooLarge,
                         ::testing::Values(TooLargeCase{"Document", kPage, "application/x-www-form-urlencoded", false},
                                           TooLargeCase{"DocumentInChunks", kPage,
                                                        "application/x-www-form-urlencoded", true},
                                           TooLargeCase{"Login", "/Public/Vistrel/Login.aspx",
                                                        "text/xml; charset=utf-8", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FolderCase {
    const char* name;
    std::string path;  // relative to the program folder; what the document names
    bool makeFile;     // the path is a file, not a folder
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class StandInFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(StandInFolder, WritesOnlyIntoAnExistingFolderNamedIn) {
    const FolderCase& c = GetParam();
    StandInApp app;
    // For FileNamedIn a plain file is planted at the target, so the named path exists but is not a
    // folder.
    const std::string target = app.dir.path() + "/" + c.path;
    if (c.makeFile)
        writeFile(target, "x");
    std::string document = app.documentFor("191212121212");
    const std::string path = "<Path>" + app.ctx.inFolder() + "</Path>";
    // The in-folder path in the document is swapped for the target with a trailing slash; if the
    // path were not found, replace at npos would throw std::out_of_range.
    document.replace(document.find(path), path.size(), "<Path>" + target + "/</Path>");

    httplib::Result done = app.prescribe(document);

    ASSERT_TRUE(done);
    // Each bad folder gives 500 and nothing in the in-folder.
    EXPECT_EQ(done->status, 500);
    EXPECT_TRUE(app.inFiles().empty());
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(app.dir.path()))
        entries += e.is_regular_file() && e.path().string() != target;
    EXPECT_EQ(entries, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, StandInFolder,
                         ::testing::Values(FolderCase{"Missing", "gone/in", false},
                                           FolderCase{"OtherName", "data", false},
                                           FolderCase{"FileNamedIn", "System", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StandInPrescribingPage, EscapesWhatItShowsAndNeverLogsThePassword) {
    StandInApp app;
    xml::Document patient;
    // The name and product hold markup as entity-encoded text, so the page must escape it again,
    // including quotes as &quot; and the apostrophe as &#39;.
    ASSERT_TRUE(patient.loadXml(
        "<Patient><PatientData><FamilyName>&lt;script&gt;alert(1)&lt;/script&gt;</FamilyName>"
        "<FirstGivenName>\"Åsa\" &amp; 'Bo'</FirstGivenName><Pnr>1912</Pnr></PatientData><MedicalList>"
        "<Product><ProductName>&lt;b&gt;Waran</ProductName><Checked>1</Checked></Product></MedicalList></Patient>"));

    httplib::Result page =
        app.post(kPage, "txtXml", records::PrescriptionText(*records::CreatePrescriptionXML(app.ctx, &patient, "")));

    ASSERT_TRUE(page);
    EXPECT_EQ(page->body.find("<script>"), std::string::npos);
    EXPECT_EQ(page->body.find("<b>"), std::string::npos);
    EXPECT_NE(page->body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page->body.find("&quot;Åsa&quot; &amp; &#39;Bo&#39;"), std::string::npos);
    EXPECT_NE(page->body.find("&lt;b&gt;Waran"), std::string::npos);
    // The password comes from the login fields the document is built from and must not reach the
    // page.
    EXPECT_EQ(page->body.find("Hemlis42"), std::string::npos);
    // Stopped before logLines is read without logMutex, and the password must be absent from every
    // log line.
    app.standIn.stop();
    ASSERT_FALSE(app.logLines.empty());
    for (const std::string& line : app.logLines)
        EXPECT_EQ(line.find("Hemlis42"), std::string::npos) << line;
}

TEST(StandInPrescribingPage, RefusesAnUnknownTokenAndADocumentThatDoesNotParse) {
    StandInApp app;

    // An unknown token gives 404, a document that does not parse gives 400, and neither writes
    // anything.
    httplib::Result unknown = app.post(fendra::kDemoPrescribePath, "token", "0123");
    httplib::Result broken = app.post(kPage, "txtXml", "<Patient><PrescriberInfo>");

    ASSERT_TRUE(unknown && broken);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_EQ(broken->status, 400);
    EXPECT_TRUE(app.inFiles().empty());
}

}  // namespace
}  // namespace vistrel::test
