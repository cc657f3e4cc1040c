/*
 * Tests the patient search window through a fixture that owns a window hub, a browser object
 * recording what the prescribing page was given, and a recorder of message boxes. Each test writes
 * patient files into the data folder, types into the search box, and calls the search or choose
 * handler directly or through keys and clicks. It then checks the list entries, whether the
 * patient window opened, which boxes appeared, and which Pnr reached the page. Files are matched
 * by the Pnr stored inside them, after hyphens are removed from the search text, and the text's
 * length in characters decides between opening, listing and handing off.
 */
#include <gtest/gtest.h>

#include <map>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "gui/windows/frm_main.h"
#include "gui/windows/frm_show_patient.h"
#include "gui/windows/main_app.h"
#include "hub_fixture.h"
#include "patient_xml.h"
#include "platform/error.h"

using namespace vistrel;

namespace {

struct SearchWindow : test::HubFixture {
    // Every helper asks the hub for the window anew, because a test may replace the hub and with
    // it the window.
    frmMain& search() { return hub->search(); }

    void type(const std::string& text) {
        // Only fills the box; each test starts the search itself through the click handler or a
        // Return key.
        search().txtSearch->setText(QString::fromStdString(text));
    }
    std::vector<std::string> entries() {
        std::vector<std::string> out;
        for (int i = 0; i < search().List1->count(); ++i)
            out.push_back(search().List1->item(i)->text().toStdString());
        // Sorted so checks don't depend on the order files are listed in; expected vectors must be
        // written in this byte order, where a blank sorts before digits, so "1912121212 Berg"
        // comes before "191212121212 Söder".
        std::sort(out.begin(), out.end());
        return out;
    }
    // The Pnr the prescribing page was given, or "" when no page was opened.
    std::string handedOffPnr() {
        // No "/txtXml" field means the page was never given anything, which yields "".
        auto it = browser->fields.find("/txtXml");
        if (it == browser->fields.end())
            return {};
        const std::string& doc = it->second;
        const auto start = doc.find("<Pnr>");
        // A page without a Pnr gives "?", which matches no expectation; for "<Pnr>2000</Pnr>"
        // start is 0 and the end tag is at 9, so substr(5, 9 - 0 - 5) yields "2000".
        return start == std::string::npos ? "?" : doc.substr(start + 5, doc.find("</Pnr>") - start - 5);
    }
};

}  // namespace

TEST_F(SearchWindow, SearchesListOpensOrHandsOffByTheTextWithoutHyphens) {
    struct Case {
        const char* name;
        std::string typed;
        std::vector<std::string> expectEntries;
        std::string expectOpened;   // the patient window's number, "" when not shown
        std::string expectHandOff;  // the Pnr given to the page, "" when none
    };
    // Hyphens are stripped first: "19121-21212" becomes the ten characters "1912121212", which
    // lists the stored Pnrs that begin with it but not 1912121299, while twelve characters of an
    // existing file open it directly and text with no match goes to the page.
    const Case cases[] = {
        {"twelve digits with a hyphen open directly", "19121212-1212", {}, "191212121212", ""},
        {"ten digits with a hyphen list", "19121-21212", {"1912121212 Berg", "191212121212 Söder"}, "", ""},
        {"a beginning lists every match", "1912", {"1912121212 Berg", "191212121212 Söder", "1912121299 Ek"}, "", ""},
        {"letter case aside", "abc", {"ABC123 Stor", "abc456 Liten"}, "", ""},
        {"a whole number without file goes to the page", "200001011234", {}, "", "200001011234"},
        {"a beginning without match goes to the page too", "2000-", {}, "", "2000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder keeps files and results of one case from reaching the next.
        test::TempDir fresh;  // each case on a data folder of its own
        // The trailing slash is needed because file paths are built by appending names to this
        // value.
        app.ctx.login.gDataPath = fresh.path() + "/";
        // The patient window, pending events and the page fields of the previous case are cleared
        // so its opened window or handed-off Pnr can't satisfy this case's checks.
        hub->unloadShowPatient();
        flush();
        browser->fields.clear();
        writePatientFile("191212121212", "Söder");
        writePatientFile("1912121212", "Berg");
        writePatientFile("1912121299", "Ek");
        writePatientFile("ABC123", "Stor");
        writePatientFile("abc456", "Liten");
        writePatientFile("abc789", "Annan", "", "Anna", "", "XYZ789");  // only the name matches
        // Its name begins like a listed number but doesn't end in .xml; if it were read it would
        // raise a damaged-file box, which the check below forbids.
        test::writeFile(fresh.path() + "/1912121212.xml.bak", "not a patient file");

        search().Show();
        type(c.typed);
        search().cmdSearchPat_Click();
        EXPECT_TRUE(search().Visible());  // no road of the search hides it
        // The first box's text is streamed only when the check fails.
        EXPECT_TRUE(app.boxes.shown.empty()) << app.boxes.shown[0].text;
        EXPECT_EQ(entries(), c.expectEntries);
        EXPECT_EQ(search().txtSearch->text().toStdString(), c.typed);  // the box keeps what was typed
        if (c.expectOpened.empty()) {
            // Existence is checked first, so the patient window is looked at only when it exists.
            EXPECT_FALSE(hub->showPatientExists() && hub->showPatient().Visible());
        } else {
            ASSERT_TRUE(hub->showPatient().Visible());
            EXPECT_EQ(hub->showPatient().shownPnr(), c.expectOpened);
            // A patient opened straight from the search sits at the top-left corner.
            EXPECT_EQ(hub->showPatient().Top(), 0);
            EXPECT_EQ(hub->showPatient().Left(), 0);
        }
        EXPECT_EQ(handedOffPnr(), c.expectHandOff);
    }
}

TEST_F(SearchWindow, TheLengthRuleCountsCharactersNotBytes) {
    writePatientFile("19121212åå1", "Ek");
    // Counted in bytes this would be twelve and taken as a whole number with no file, handing it
    // to the page; counted in characters it is ten and lists the match.
    type("19121212åå");  // ten characters in twelve bytes: a beginning, listed
    search().cmdSearchPat_Click();
    EXPECT_EQ(entries(), std::vector<std::string>{"19121212åå1 Ek"});
    EXPECT_FALSE(hub->showPatientExists() && hub->showPatient().Visible());
    EXPECT_TRUE(browser->log.empty());
}

TEST_F(SearchWindow, TheSignatureShowsAsItStands) {
    // The signature is read when the window loads, which happens at the first search() below.
    app.ctx.login.gSignature = "Söder<b>x</b>";  // before the window loads
    EXPECT_EQ(search().txtLoggedIn->text().toStdString(), "Söder<b>x</b>");
    // Plain text keeps the markup in the signature from being rendered.
    EXPECT_EQ(search().txtLoggedIn->textFormat(), Qt::PlainText);
}

TEST_F(SearchWindow, OnlyHyphensAskForANumber) {
    // Seeded so the test shows that a search of only hyphens clears the list.
    search().List1->addItem(QStringLiteral("old entry"));
    type("---");
    search().cmdSearchPat_Click();
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text, "Ange personnummer vid sökning");
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::None);
    EXPECT_EQ(search().List1->count(), 0);
    EXPECT_TRUE(browser->log.empty());
}

TEST_F(SearchWindow, AListingSelectsTheFirstEntryAndEnterOpensIt) {
    writePatientFile("1912121212", "Berg", test::productXml({}));
    type("1912");
    search().Show();
    // Return in the search box runs the search, selects the first entry and moves focus to the
    // list, so the second Return opens it.
    QTest::keyClick(search().txtSearch, Qt::Key_Return);
    ASSERT_EQ(search().List1->count(), 1);
    EXPECT_EQ(search().List1->currentRow(), 0);
    // The window's focus child: the one that has the keyboard when it is active.
    EXPECT_EQ(search().window()->focusWidget(), search().List1);

    QTest::keyClick(search().List1, Qt::Key_Return);
    EXPECT_TRUE(app.boxes.shown.empty());
    frmShowPatient& patient = hub->showPatient();
    EXPECT_TRUE(patient.Visible());
    EXPECT_FALSE(search().Visible());  // the list road hides the search window
    EXPECT_EQ(patient.shownPnr(), "1912121212");
    EXPECT_EQ(patient.FlexGrid.Row(), 1);
    EXPECT_EQ(patient.Frame1->title().toStdString(),
              "Alvedon Tablett 500 mg Bolaget AB, ordinerat av: Dr Svensson");
}

TEST_F(SearchWindow, AnEntryOpensTheNumberBeforeItsFirstBlank) {
    // An empty family name leaves an entry ending in a blank; choosing takes only the text before
    // the first blank.
    writePatientFile("1912121212", "");
    type("1912");
    search().cmdSearchPat_Click();
    ASSERT_EQ(entries(), std::vector<std::string>{"1912121212 "});
    search().cmdSelPat_Click();
    EXPECT_EQ(hub->showPatient().shownPnr(), "1912121212");
}

TEST_F(SearchWindow, NoPageWhileThePatientWindowShows) {
    writePatientFile("191212121212", "Söder");
    type("191212121212");
    search().cmdSearchPat_Click();
    ASSERT_TRUE(hub->showPatient().Visible());
    // With the patient window showing, a twelve-digit number without a file is neither listed nor
    // handed to the page.
    type("200001011234");
    search().cmdSearchPat_Click();
    EXPECT_EQ(search().List1->count(), 0);
    EXPECT_TRUE(browser->log.empty());
}

TEST_F(SearchWindow, ADamagedFileEndsTheListingWithItsNumber) {
    writePatientFile("1912121212", "Berg");
    // The content isn't in the form patient files are written in, so reading it fails; rfind(...,
    // 0) == 0 is a starts-with test.
    test::writeFile(patientPath("1912121213"), "not scrambled");
    type("1912");
    search().cmdSearchPat_Click();
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text.rfind("Fel uppstod: [-2147220988] Patientfil är skadad.\r\nAnledning: ", 0), 0u)
        << app.boxes.shown[0].text;
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::Critical);
    EXPECT_EQ(search().List1->currentRow(), -1);  // nothing selected
    EXPECT_TRUE(browser->log.empty());
}

TEST_F(SearchWindow, AMissingDataFolderIsReportedForEveryLength) {
    // The same error number is expected whether the text would list (four characters) or open
    // directly (twelve).
    app.ctx.login.gDataPath = app.dir.file("gone") + "/";
    for (const char* typed : {"1912", "191212121212"}) {
        app.boxes.shown.clear();
        type(typed);
        search().cmdSearchPat_Click();
        ASSERT_EQ(app.boxes.shown.size(), 1u);
        EXPECT_EQ(app.boxes.shown[0].text.rfind("Fel uppstod: [76] ", 0), 0u) << app.boxes.shown[0].text;
    }
    EXPECT_TRUE(browser->log.empty());
}

TEST_F(SearchWindow, ADamagedFileOpenedDirectlyIsReportedAndNothingElseHappens) {
    test::writeFile(patientPath("191212121212"), "not scrambled");
    type("191212121212");
    search().cmdSearchPat_Click();
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    // Opened directly, the damaged file's box starts with its description, without the number
    // prefix a listing adds.
    EXPECT_EQ(app.boxes.shown[0].text.rfind("Patientfil är skadad.", 0), 0u);
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::Critical);
    EXPECT_FALSE(hub->showPatient().Visible());
    EXPECT_TRUE(browser->log.empty());
}

TEST_F(SearchWindow, NamesEndingInXmlInAnyCaseAreListed) {
    const std::string data = app.ctx.login.gDataPath;
    test::writePatient(data + "1912121277.XML", test::patientText("", "", {{"Pnr", "1912121277"}, {"FamilyName", "Stor"}}));
    test::writePatient(data + "1912121288.Xml", test::patientText("", "", {{"Pnr", "1912121288"}, {"FamilyName", "Blandad"}}));
    type("1912");
    search().cmdSearchPat_Click();
    EXPECT_EQ(entries(), (std::vector<std::string>{"1912121277 Stor", "1912121288 Blandad"}));
}

TEST_F(SearchWindow, AStoredPnrWithABlankIsCutAtTheBlank) {
    // The file named 191212121212 stores the Pnr "1912121212 12", so typing 1912121212 lists it
    // too.
    writePatientFile("191212121212", "Berg", "", "Anna", "", "1912121212 12");
    writePatientFile("1912121212", "Ek", test::productXml({}), "Bo");
    type("1912121212");
    search().cmdSearchPat_Click();
    ASSERT_EQ(entries(), (std::vector<std::string>{"1912121212 12 Berg", "1912121212 Ek"}));
    // Row order isn't fixed, so the entry is picked by its text.
    for (int i = 0; i < search().List1->count(); ++i)
        if (search().List1->item(i)->text().endsWith(QStringLiteral("Berg")))
            search().List1->setCurrentRow(i);
    search().cmdSelPat_Click();
    EXPECT_TRUE(app.boxes.shown.empty()) << app.boxes.shown[0].text;
    // The chosen entry is cut at its first blank, so it opens the other file, 1912121212, whose
    // first name makes "Bo Ek".
    EXPECT_EQ(hub->showPatient().shownPnr(), "1912121212");
    EXPECT_EQ(hub->showPatient().txtFName->text().toStdString(), "Bo Ek");
}

TEST_F(SearchWindow, AListedFileWithoutPnrOrFamilyNameEndsTheListingWith91) {
    for (const char* missing : {"Pnr", "FamilyName"}) {
        SCOPED_TRACE(missing);
        app.boxes.shown.clear();
        std::string text = test::patientText("", "", {{"Pnr", "1912121212"}});
        const std::string element = "<" + std::string(missing) + ">";
        const std::size_t at = text.find(element);
        // The closing tag is one character longer than the opening one, so for "<Pnr>" (5) the
        // erase runs from the opening tag through the end of "</Pnr>" (6).
        text.erase(at, text.find("</" + std::string(missing) + ">") + element.size() + 1 - at);
        test::writePatient(patientPath("1912121212"), text);
        type("1912");
        search().cmdSearchPat_Click();
        ASSERT_EQ(app.boxes.shown.size(), 1u);
        EXPECT_EQ(app.boxes.shown[0].text, "Fel uppstod: [91] " + platformDescription(err::kObjectNotSet));
        EXPECT_EQ(app.boxes.shown[0].icon, Icon::Critical);
        EXPECT_TRUE(browser->log.empty());
    }
}

TEST_F(SearchWindow, ChoosingADamagedFileShowsItsDescriptionAndTheSearchWindowStays) {
    writePatientFile("1912121212", "Berg");
    type("1912");
    search().Show();
    search().cmdSearchPat_Click();
    ASSERT_EQ(search().List1->count(), 1);
    // The file is damaged only after it was listed, so the failure comes from choosing.
    test::writeFile(patientPath("1912121212"), "not scrambled");
    search().cmdSelPat_Click();
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text.rfind("Patientfil är skadad.\r\nAnledning: ", 0), 0u) << app.boxes.shown[0].text;
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::Critical);
    EXPECT_TRUE(search().Visible());
    EXPECT_FALSE(hub->showPatient().Visible());
    EXPECT_EQ(search().List1->count(), 1);  // no new search
    EXPECT_TRUE(browser->log.empty());
}

TEST_F(SearchWindow, ChoosingAFileThatFailsOtherwiseShowsNumberAndDescriptionWithoutIcon) {
    // Listed by its number and name, but the patient window needs more.
    test::writePatient(patientPath("1912121212"),
                 "<Patient><PatientData><FamilyName>Berg</FamilyName><Pnr>1912121212</Pnr></PatientData>"
                 "<MedicalList/></Patient>");
    type("1912");
    search().Show();
    search().cmdSearchPat_Click();
    ASSERT_EQ(search().List1->count(), 1);
    search().cmdSelPat_Click();
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    // Opening a listed file fails with the number and description joined by a blank, and no icon,
    // unlike the listing's prefixed, critical box.
    EXPECT_EQ(app.boxes.shown[0].text, "91 " + platformDescription(err::kObjectNotSet));
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::None);
    EXPECT_TRUE(search().Visible());
    EXPECT_FALSE(hub->showPatient().Visible());
}

TEST_F(SearchWindow, ADoubleClickOnAnEntryOpensIt) {
    writePatientFile("1912121212", "Berg", test::productXml({}));
    writePatientFile("1912121299", "Ek", test::productXml({}));
    hub->mainWindow().show();  // a click reaches only a window on the screen
    type("1912");
    search().Show();
    search().cmdSearchPat_Click();
    ASSERT_EQ(search().List1->count(), 2);
    QListWidgetItem* second = search().List1->item(1);
    // Both listed Pnrs have ten digits, so the first ten characters are the number.
    const std::string pnr = second->text().toStdString().substr(0, 10);
    const QRect r = search().List1->visualItemRect(second);
    // A single click selects the second entry first; the double click then opens it.
    QTest::mouseClick(search().List1->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(search().List1->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(app.boxes.shown.empty());
    EXPECT_TRUE(hub->showPatient().Visible());
    EXPECT_EQ(hub->showPatient().shownPnr(), pnr);
    EXPECT_FALSE(search().Visible());
}

TEST_F(SearchWindow, ChoosingFromAnEmptyListAsksForASearch) {
    search().cmdSelPat_Click();
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text,
              "Det finns inga patienter i listan!\r\nAnvänd \"Sök\"-funktionen eller \"Lista alla\".");
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::Exclamation);
    EXPECT_FALSE(hub->showPatientExists() && hub->showPatient().Visible());
}

TEST_F(SearchWindow, AFileGoneSinceTheListingIsReportedAndTheSearchRunsAgain) {
    writePatientFile("1912121212", "Berg");
    type("1912");
    search().Show();
    search().cmdSearchPat_Click();
    ASSERT_EQ(search().List1->count(), 1);
    // The file disappears between listing and choosing.
    std::remove(patientPath("1912121212").c_str());
    search().cmdSelPat_Click();
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text, "Patientens fil saknas.");
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::Critical);
    // The search runs again on "1912", finds nothing and, with no patient window open, hands the
    // text to the page.
    EXPECT_EQ(search().List1->count(), 0);
    EXPECT_TRUE(search().Visible());
    EXPECT_EQ(handedOffPnr(), "1912");  // found nothing, no patient window: the page
}

TEST_F(SearchWindow, LoadShowsWhoIsLoggedInAndPlacesThePictureByDensity) {
    EXPECT_EQ(search().txtLoggedIn->text().toStdString(), "Dr Test");
    EXPECT_EQ(search().Image1->y(), 0);
    // The old hub is destroyed and its events flushed before a new one is built with the changed
    // density.
    hub.reset();
    flush();
    density->twips = 12;
    // The picture's position is fixed when the window loads, so only a new hub reads the new
    // density.
    hub = std::make_unique<WindowHub>(app.ctx, services());
    EXPECT_EQ(search().Image1->y() + search().Image1->height(), search().height());
}
