/*
 * Tests frmAllergicHistory, the window that lists one medicine's allergy-status changes, read from
 * the patient file's History, in a FlexGrid. Each list shows status, date, author and reason. The
 * HistoryWindow fixture writes two products and four History entries. listed() calls listHistory
 * on the hub's one history window, so repeated calls refill the same object. The tests cover the
 * listed rows and their heights, refilling in place, how read failures are reported, the ways the
 * window closes, and opening it from the patient window.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QGroupBox>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>

#include "gui/windows/frm_allergic_history.h"
#include "gui/look/twips.h"
#include "patient_windows.h"
#include "records/history_grid.h"
#include "records/medicine_grids.h"

using namespace vistrel;
using test::historyXml;
using test::kPnr;
using test::productXml;
namespace col = grid::history;

namespace {

// R1 was flagged with a reason of 59 characters and later cleared with one
// of 56 whose two line feeds are shown as two blanks each: 58; R2 has one
// entry.
const std::string kLong59 = std::string(59, 'x');
// 27 + 1 + 27 + 1 = 56 characters are stored.
const std::string kShown58 = std::string(27, 'a') + "\n" + std::string(27, 'b') + "\n";

// Three of the four entries belong to R1, and the one dated "24-1-1" has status "2" and a date
// that is not in the long form.
std::string history() {
    return historyXml("R1", "0", kShown58, "Dr Berg", "2024-03-06 09:00:00") +
           historyXml("R2", "1", "Astma", "Dr Ek", "2024-02-01") +
           historyXml("R1", "1", kLong59, "Dr Ek", "2024-03-05 14:05:33") +
           historyXml("R1", "2", "tredje", "Dr Ek", "24-1-1");
}

std::string products() {
    return productXml({{"ID", "A1"}, {"RegNr", "R1"}, {"ProductName", "Alvedon"}, {"AllergicHistory", "1"}}) +
           productXml({{"ID", "B1"}, {"RegNr", "R2"}, {"ProductName", "Bricanyl"}, {"AllergicHistory", "1"},
                       {"Allergic", "1"}});
}

struct HistoryWindow : test::PatientWindows {
    HistoryWindow() { write(products(), history()); }

    // Returns the hub's window whether or not the fill succeeded, so tests can check what it shows
    // after an error.
    frmAllergicHistory& listed(const std::string& regNr, const std::string& name) {
        frmAllergicHistory& h = hub->history();
        h.listHistory(kPnr, regNr, name);
        return h;
    }
    // Joins status, date, author and reason with "|", so a whole row compares as one string.
    static std::string row(const grid::FlexGrid& g, int r) {
        return g.TextMatrix(r, col::kStatusCol) + "|" + g.TextMatrix(r, col::kDateCol) + "|" +
               g.TextMatrix(r, col::kAuthorCol) + "|" + g.TextMatrix(r, col::kReasonCol);
    }
};

}  // namespace

TEST_F(HistoryWindow, ListsTheMedicinesChangesNewestFirst) {
    frmAllergicHistory& h = listed("R1", "Alvedon 500 mg");
    EXPECT_EQ(h.windowTitle(), QStringLiteral("Vistrel"));
    // px converts twips to pixels, so the expected size is 8280 x 6000 twips.
    EXPECT_EQ(h.size(), QSize(px(8280), px(6000)));
    EXPECT_FALSE(h.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(h.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(h.cmdBack->isDefault());
    EXPECT_EQ(h.Frame1->title(), QStringLiteral("Historik för överkänslighet: Alvedon 500 mg"));
    const grid::FlexGrid& g = h.FlexGrid;
    // The header plus R1's three entries. R2's entry is left out.
    ASSERT_EQ(g.Rows(), 4);
    // Status "0" shows as "Nej", the timestamp keeps only its date, and each line feed becomes two
    // blanks.
    EXPECT_EQ(row(g, 1), "Nej|2024-03-06|Dr Berg|" + std::string(27, 'a') + "  " + std::string(27, 'b') + "  ");
    EXPECT_EQ(row(g, 2), "Ja|2024-03-05|Dr Ek|" + kLong59);
    // Status "2" also shows as "Nej", and a short date passes through unchanged.
    EXPECT_EQ(row(g, 3), "Nej|24-1-1|Dr Ek|tredje");
    // 58 shown characters keep one line's height, 59 take two.
    EXPECT_EQ(g.RowHeight(1), grid::kDefaultRowHeight);
    EXPECT_EQ(g.RowHeight(2), 2 * grid::kDefaultRowHeight);
    EXPECT_EQ(h.FlexGridCtl->rowHeight(1), 2 * h.FlexGridCtl->rowHeight(0));
    EXPECT_TRUE(app.boxes.shown.empty());
}

TEST_F(HistoryWindow, AnOpenWindowIsRefilledInPlace) {
    frmAllergicHistory& first = listed("R1", "Alvedon");
    first.ShowModeless();
    ASSERT_EQ(first.FlexGrid.Rows(), 4);
    frmAllergicHistory& second = listed("R2", "Bricanyl");
    second.ShowModeless();
    // The second call refills the first window and does not create a new one.
    EXPECT_EQ(&first, &second);
    EXPECT_TRUE(second.isVisible());
    EXPECT_EQ(second.Frame1->title(), QStringLiteral("Historik för överkänslighet: Bricanyl"));
    // R2 has a single entry.
    ASSERT_EQ(second.FlexGrid.Rows(), 2);
    EXPECT_EQ(row(second.FlexGrid, 1), "Ja|2024-02-01|Dr Ek|Astma");
    EXPECT_EQ(second.FlexGrid.RowHeight(1), grid::kDefaultRowHeight);
    // A medicine without changes: the header and one empty row.
    listed("R3", "Citodon");
    ASSERT_EQ(second.FlexGrid.Rows(), 2);
    EXPECT_EQ(row(second.FlexGrid, 1), "|||");
}

TEST_F(HistoryWindow, AMissingFileIsReportedBeforeTheWindowChanges) {
    frmAllergicHistory& h = listed("R1", "Alvedon");
    std::filesystem::remove(path());
    h.listHistory(kPnr, "R2", "Bricanyl");
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    // rfind with a start position of 0 tests for a prefix: the message begins with this text and
    // goes on to give detail.
    EXPECT_EQ(app.boxes.shown[0].text.rfind("Kunde inte skapa struktur för flexgrid: Filen hittades inte", 0), 0u);
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::Critical);
    EXPECT_EQ(app.boxes.shown[0].title, "Vistrel");
    // Because the failure is reported before the title or the grid is touched, both still show the
    // previous medicine.
    EXPECT_EQ(h.Frame1->title(), QStringLiteral("Historik för överkänslighet: Alvedon"));
    EXPECT_EQ(h.FlexGrid.Rows(), 4);
}

TEST_F(HistoryWindow, AFillStopsAtTheFirstFaultAndReportsIt) {
    const struct {
        const char* name;
        std::string text;
        std::string report;
        int rows;
    } files[] = {
        {"damaged file", "<Patient>", "Kunde inte skapa struktur för flexgrid: Patientfil är skadad.\r\nAnledning: ", 2},
        {"status not a number",
         test::patientText(products(), historyXml("R1", "1", "a") + historyXml("R1", "", "b")),
         "Kunde inte skapa struktur för flexgrid: ", 3},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        // Clearing per case lets each case count exactly its own message.
        app.boxes.shown.clear();
        test::writePatient(path(), f.text);
        frmAllergicHistory& h = listed("R1", "Alvedon");
        ASSERT_EQ(app.boxes.shown.size(), 1u);
        // The expected row counts show that the grid keeps what the fill had added before the
        // fault: one data row for the damaged file, and two where the second entry's status is
        // empty.
        EXPECT_EQ(app.boxes.shown[0].text.rfind(f.report, 0), 0u) << app.boxes.shown[0].text;
        EXPECT_EQ(h.Frame1->title(), QStringLiteral("Historik för överkänslighet: Alvedon"));
        EXPECT_EQ(h.FlexGrid.Rows(), f.rows);
    }
}

// Escape leaves the window open. Every other way unloads it, and after that the hub reports no
// history window.
TEST_F(HistoryWindow, ReturnAndTheCloseBoxUnloadItAndEscapeDoesNot) {
    const struct {
        const char* name;
        std::function<void(frmAllergicHistory&)> act;
        bool closes;
    } ways[] = {
        {"Återgå", [](frmAllergicHistory& h) { h.cmdBack->click(); }, true},
        {"Enter", [](frmAllergicHistory& h) { QTest::keyClick(&h, Qt::Key_Return); }, true},
        {"close box", [](frmAllergicHistory& h) { h.close(); }, true},
        {"Escape", [](frmAllergicHistory& h) { QTest::keyClick(&h, Qt::Key_Escape); }, false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        frmAllergicHistory& h = listed("R1", "Alvedon");
        h.ShowModeless();
        // The QPointer turns null once the window is deleted, which flush() lets happen.
        QPointer<frmAllergicHistory> window(&h);
        way.act(h);
        flush();
        EXPECT_EQ(window.isNull(), way.closes);
        EXPECT_EQ(hub->historyExists(), !way.closes);
    }
}

TEST_F(HistoryWindow, ThePatientWindowShowsItBesideItself) {
    frmShowPatient& patient = openPatient();
    // The history column of row 2 opens that medicine's history without a modal loop, beside a
    // patient window that stays visible.
    press(*patient.FlexGridCtl, 2, grid::medication::kHistoryCol);
    ASSERT_TRUE(hub->historyExists());
    frmAllergicHistory& h = hub->history();
    EXPECT_TRUE(h.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(patient.Visible());
    EXPECT_EQ(h.Frame1->title(), QStringLiteral("Historik för överkänslighet: Bricanyl Tablett 500 mg Bolaget AB"));

    // "Historik" of another row refills the open window.
    patient.FlexGrid.setRow(1);
    patient.FlexGrid_SelChange();
    patient.cmdAllergicHistory->click();
    EXPECT_EQ(&hub->history(), &h);
    EXPECT_EQ(h.Frame1->title(), QStringLiteral("Historik för överkänslighet: Alvedon Tablett 500 mg Bolaget AB"));
    // R1's three entries plus the header, now in the same window.
    EXPECT_EQ(h.FlexGrid.Rows(), 4);
    EXPECT_TRUE(app.boxes.shown.empty());
}
