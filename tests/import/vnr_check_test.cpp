/*
 * Tests for BuildVnrXML, which turns a prescription message into a VnrCheck request with one
 * Product per item in a fixed layout, and for CheckVnr, which posts that request and parses the
 * reply. TestApp supplies a scripted HTTP client: replies are queued handlers, and each post is
 * recorded with its URL and body for inspection. The tests pin down which message elements the
 * request requires and which it never reads. They also check that the posted body is exactly the
 * built request, and which errors come back for an unparseable reply, an unreachable server or an
 * incomplete message.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "import/prescription.h"
#include "import_support.h"

using namespace vistrel;
using namespace vistrel::test;
using import::BuildVnrXML;
using import::CheckVnr;

namespace {

xml::Document message(const std::string& text) {
    xml::Document doc;
    // A parse failure is reported with the parser's reason, but the empty document is still
    // returned.
    EXPECT_TRUE(doc.loadBytes(text)) << doc.parseReason();
    return doc;
}

// A fake server reply that ignores the URL and body it is given and always returns the same status
// and body; both are captured by copy.
std::function<HttpResponse(const std::string&, const std::string&)> answer(long status, std::string body) {
    return [status, body](const std::string&, const std::string&) { return HttpResponse{status, body}; };
}

// The exact names and order of the children of every Product in the request.
const std::vector<std::string> kLayout = {
    "ID", "Vnr", "RegNr", "ProductName", "CompanyName", "Form", "Str", "ATCcode", "SubstitutionType",
    "CareCoverageType", "NumberOfPackages", "PackageSize", "UnstructuredDosageAdmin", "DispensingRepeatNumber",
    "TimeValue", "TimeUnit", "PrescribedBy", "PrescribedTimestamp", "Checked", "ExtendedMedicalInfo",
    "ExtendedMedicalInfoBy", "ExtendedMedicalInfoTimestamp", "InsertedBy", "InsertedTimestamp", "TakenOutBy",
    "TakenOutTimestamp", "Allergic", "AllergicHistory"};

// Two items, both with a dosage text and an interval, the second dispensed once.
std::string twoItems() {
    std::string text = fixture("repeat_dispensing.xml");
    const std::string open = "      <PrescriptionItemDetails>";
    const std::string close = "</PrescriptionItemDetails>\n";
    // The copy spans the first item from its indented opening tag through the closing tag and
    // newline; end marks where the copy goes.
    const std::size_t start = text.find(open);
    const std::size_t end = text.find(close) + close.size();
    std::string second = text.substr(start, end - start);
    second = withText(second, "PrescriptionItemId", "2");
    second = withText(second, "ProductId", "999999");
    second = withText(second, "DispensingRepeatNumber", "1");
    // The second item is inserted right after the first, with item id 2, product id 999999 and one
    // dispensing.
    return text.insert(end, second);
}

}  // namespace

TEST(BuildVnrXML, EveryItemCarriesItsArticleNumberAndNoProductData) {
    xml::Document request = BuildVnrXML(message(twoItems()));
    // rfind at position 0 is a prefix test: the declaration names ISO-8859-1 and the root follows
    // with nothing between.
    EXPECT_EQ(request.xml().rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><VnrCheck>", 0), 0u);
    std::vector<xml::Node> products = request.selectAll("/VnrCheck/Product");
    ASSERT_EQ(products.size(), 2u);
    for (const xml::Node& p : products) {
        EXPECT_EQ(childNames(p), kLayout);
        // These product-data fields stay empty even though the message carries product data.
        for (const char* empty : {"RegNr", "ProductName", "CompanyName", "Form", "Str", "ATCcode",
                                  "SubstitutionType", "PackageSize", "ExtendedMedicalInfo", "ExtendedMedicalInfoBy",
                                  "ExtendedMedicalInfoTimestamp", "TakenOutBy", "TakenOutTimestamp"})
            EXPECT_EQ(field(p, empty), "") << empty;
        // Both items show the same values here because the second is a copy of the first.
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
    // ID joins the set id and the item id: the copy, given item id 2, gets PS-0220_2.
    EXPECT_EQ(field(products[0], "ID"), "PS-0220_1");
    // Vnr is the item's ProductId taken as text, so the leading zero of 052917 stays.
    EXPECT_EQ(field(products[0], "Vnr"), "052917");
    EXPECT_EQ(field(products[0], "DispensingRepeatNumber"), "3");
    EXPECT_EQ(field(products[1], "ID"), "PS-0220_2");
    EXPECT_EQ(field(products[1], "Vnr"), "999999");
    EXPECT_EQ(field(products[1], "DispensingRepeatNumber"), "1");
}

// Unlike the import, the request needs the dosage text and the interval of
// every item, and never reads the product data.
TEST(BuildVnrXML, RequiredSources) {
    // The base message has one item and one dispensing, so each removal below touches that item.
    const std::string base = withText(fixture("repeat_dispensing.xml"), "DispensingRepeatNumber", "1");
    // Removing any one of these makes the build raise kObjectNotSet.
    for (const char* name : {"TimeInterval", "UnstructuredDosageAdmin", "ProductId", "PrescriptionSetId",
                             "CareCoverageType", "IssueDateAndTimeOfMessage"}) {
        try {
            BuildVnrXML(message(without(base, name)));
            ADD_FAILURE() << name;
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), err::kObjectNotSet) << name;
        }
    }
    // The product-data elements can each be missing and the one Product is still built.
    for (const char* name : {"RegNr", "Pnmn", "Tknm", "Berf", "Strnum", "Strenh", "Atccode", "Forpstl"})
        EXPECT_EQ(BuildVnrXML(message(without(base, name))).selectAll("//Product").size(), 1u) << name;
    // Not a number is no matter here: it is never converted.
    EXPECT_EQ(field(BuildVnrXML(message(withText(base, "DispensingRepeatNumber", "ja"))).selectSingle("//Product"),
                    "DispensingRepeatNumber"),
              "ja");
}

TEST(CheckVnr, PostsTheRequestToTheServiceAndReturnsWhatParses) {
    TestApp app;
    // The URL is gServer followed by /vistrel/vnr.asp, as checked below.
    app.ctx.login.gServer = "https://fendra.example";
    // A 500 status is not treated as an error; the body is parsed and returned.
    app.http.replies.push_back(answer(500, "<Svar><Status>fel</Status></Svar>"));
    xml::Document msg = message(twoItems());
    xml::Document got = CheckVnr(app.ctx, msg);
    EXPECT_EQ(got.selectSingle("/Svar/Status").text(), "fel");  // whatever the status
    ASSERT_EQ(app.http.posts.size(), 1u);
    EXPECT_EQ(app.http.posts[0].url, "https://fendra.example/vistrel/vnr.asp");
    xml::Document sent;
    ASSERT_TRUE(sent.loadBytes(app.http.posts[0].body)) << sent.parseReason();
    // The sent body is parsed again and compared with a fresh build, so it is exactly the request
    // BuildVnrXML gives.
    EXPECT_EQ(sent.xml(), BuildVnrXML(msg).xml());
}

TEST(CheckVnr, MessageWithoutItemsIsStillPosted) {
    TestApp app;
    app.http.replies.push_back(answer(200, "<ok/>"));
    CheckVnr(app.ctx, message(fixture("no_items.xml")));
    ASSERT_EQ(app.http.posts.size(), 1u);
    xml::Document sent;
    ASSERT_TRUE(sent.loadBytes(app.http.posts[0].body));
    // With no items the request is an empty VnrCheck element, and it is still sent.
    EXPECT_EQ(sent.xml(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><VnrCheck/>");
}

TEST(CheckVnr, AnswerThatDoesNotParseRaisesErrVnrCheck) {
    // An empty body, a mismatched tag and plain text all fail to parse.
    for (const std::string body : {"", "<a><b></a>", "inte xml"}) {
        TestApp app;
        app.http.replies.push_back(answer(200, body));
        try {
            CheckVnr(app.ctx, message(fixture("no_items.xml")));
            ADD_FAILURE() << body;
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), errVnrCheck);
            // The description starts with this fixed text, followed by the reason.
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
        // The client's kServerUnreachable passes through CheckVnr unchanged.
        EXPECT_EQ(e.number(), err::kServerUnreachable);
    }
    // Posts are cleared so the next check concerns only the second call.
    app.http.posts.clear();
    // A missing TimeInterval makes the build fail before anything is posted.
    EXPECT_THROW(CheckVnr(app.ctx, message(without(fixture("repeat_dispensing.xml"), "TimeInterval"))), AppError);
    EXPECT_TRUE(app.http.posts.empty());
}
