#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "patient_xml.h"
#include "records/patient_search.h"
#include "test_app.h"

using namespace vistrel;

// Letter case aside for the Latin letters as for the ASCII ones; other
// letters, and the signs among the Latin ones, stand for themselves.
TEST(PatientSearch, LetterCaseAsideCoversTheSwedishLetters) {
    const struct {
        const char* text;
        const char* prefix;
        bool begins;
    } cases[] = {
        {"abc456", "ABC", true},
        {"ÅSA1", "åsa", true},
        {"åsa1", "ÅSA", true},
        {"Ölme", "öL", true},
        {"ÉMILE", "émi", true},
        {"×1", "÷", false},  // multiplication and division signs
        {"Łódź", "ł", false},
        {"1912", "19121", false},
        {"1912", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(records::BeginsWithIgnoringCase(c.text, c.prefix), c.begins) << c.text << " / " << c.prefix;
}

TEST(PatientSearch, TheSearchTextLosesItsHyphensAndKeepsItsBlanks) {
    EXPECT_EQ(records::WithoutHyphens("19-12 12--12 "), "1912 1212 ");
}

// A right-to-left name turns only itself around, in the search list and in
// the details, never the number or the other parts beside it.
TEST(PatientSearch, NamesFromTheFileKeepTheirDirectionToThemselves) {
    const std::string rlo = "\xE2\x80\xAE", fsi = "\xE2\x81\xA8", pdi = "\xE2\x81\xA9";
    const std::string stored = "&#x202E;";  // as a save keeps what the code page cannot hold
    test::TestApp app;
    const std::string data = app.dir.path() + "/";
    app.ctx.login.gDataPath = data;
    test::writePatient(data + "1912121212.xml",
                       test::patientText("", "", {{"Pnr", "1912121212"}, {"FamilyName", stored + "Berg"},
                                                  {"FirstGivenName", stored + "Anna"}, {"StreetName", "Gatan 1"},
                                                  {"PostalCode", "111 22"}, {"City", stored + "Stad"}}));
    test::writePatient(data + "1912121299.xml",
                       test::patientText("", "", {{"Pnr", "1912121299"}, {"FamilyName", "Ek"}}));

    std::vector<std::string> listed;
    records::SearchPatient(
        data, "1912", [&](const std::string& entry) { listed.push_back(entry); },
        [](const std::string& pnr) { ADD_FAILURE() << "opened " << pnr; });
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"1912121212 " + fsi + rlo + "Berg" + pdi, "1912121299 Ek"}));

    const records::PatientDetails d = records::ReadPatientDetails(app.ctx, "1912121212");
    EXPECT_EQ(d.pnr, "1912121212");
    EXPECT_EQ(d.name, fsi + rlo + "Anna" + pdi + " " + fsi + rlo + "Berg" + pdi);
    EXPECT_EQ(d.address, "Gatan 1");
    EXPECT_EQ(d.zipCity, "111 22 " + fsi + rlo + "Stad" + pdi);
}
