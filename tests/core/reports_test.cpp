/*
 * Checks how errors become message boxes. report formats one AppError in each ReportForm. handled
 * runs an action and reports whatever escapes it. patientWindowHandled does the same for patient
 * windows, with an optional follow-up for file faults. Each case uses a fresh test::TestApp, whose
 * recorded boxes give the text, icon and title.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/errors.h"
#include "core/reports.h"
#include "test_app.h"

using namespace vistrel;

// The forms differ in where the number and the description stand and in the icon; only
// NumberDescription shows none. The text passed as report's last argument appears only in the
// FixedText form. The number in the expected texts is the one patientFileDamaged carries.
TEST(Reports, EveryFormReadsAsTheHandlersShowIt) {
    const AppError damaged = patientFileDamaged("slut");
    struct Case {
        ReportForm form;
        std::string text;
        Icon icon;
    };
    const std::string d = damaged.description();
    const Case cases[] = {
        {ReportForm::Description, d, Icon::Critical},
        {ReportForm::BracketedNumber, "Fel uppstod: [-2147220988] " + d, Icon::Critical},
        {ReportForm::NumberDescription, "-2147220988 " + d, Icon::None},
        {ReportForm::ErrorOccurred, "Fel uppstod: " + d, Icon::Critical},
        {ReportForm::FixedText, "Kunde inte skapa struktur för flexgrid: " + d, Icon::Critical},
        {ReportForm::DescriptionNumber, d + " -2147220988", Icon::Critical},
        {ReportForm::Support, "Kontakta support och ange följande fel: -2147220988 " + d,
         Icon::Critical},
    };
    // A new TestApp per case keeps the boxes of earlier forms out of the count of one.
    for (const Case& c : cases) {
        test::TestApp app;
        report(app.ctx, c.form, damaged, "Kunde inte skapa struktur för flexgrid: ");
        ASSERT_EQ(app.boxes.shown.size(), 1u);
        EXPECT_EQ(app.boxes.shown[0].text, c.text);
        EXPECT_EQ(app.boxes.shown[0].icon, c.icon);
        EXPECT_EQ(app.boxes.shown[0].title, "Vistrel");
    }
}

// handled returns true and shows nothing when the action returns. It reports and returns false
// when the action throws. A std::runtime_error carries no number, so its text is shown after 51.
TEST(Reports, HandledReportsWhatEscapesAndTellsWhetherItRanThrough) {
    test::TestApp app;
    EXPECT_TRUE(handled(app.ctx, ReportForm::NumberDescription, [] {}));
    EXPECT_TRUE(app.boxes.shown.empty());

    EXPECT_FALSE(handled(app.ctx, ReportForm::NumberDescription,
                         [] { throw AppError(91, "Objektvariabel saknas"); }));
    // A failure without a number still gets one, so the form holds.
    EXPECT_FALSE(handled(app.ctx, ReportForm::NumberDescription,
                         [] { throw std::runtime_error("slut på minne"); }));
    ASSERT_EQ(app.boxes.shown.size(), 2u);
    EXPECT_EQ(app.boxes.shown[0].text, "91 Objektvariabel saknas");
    EXPECT_EQ(app.boxes.shown[1].text, "51 slut på minne");
}

// Damaged-file errors show their own description. A missing file, whether from patientFileMissing
// or any AppError numbered err::kFileNotFound, shows one fixed text. Both use the critical icon.
// Any other error shows its number and description without an icon.
TEST(Reports, PatientWindowsShowFileFaultsByDescriptionAndTheRestByNumber) {
    struct Case {
        AppError error;
        std::string text;
        Icon icon;
    };
    const Case cases[] = {
        {patientFileDamaged("slut"), patientFileDamaged("slut").description(), Icon::Critical},
        {patientFileMissing(), "Patientens fil saknas.", Icon::Critical},
        {AppError(err::kFileNotFound, "Filen hittades inte"), "Patientens fil saknas.",
         Icon::Critical},
        {AppError(err::kObjectNotSet, "Objektvariabel saknas"), "91 Objektvariabel saknas",
         Icon::None},
    };
    for (const Case& c : cases) {
        test::TestApp app;
        EXPECT_FALSE(patientWindowHandled(app.ctx, [&] { throw c.error; }));
        ASSERT_EQ(app.boxes.shown.size(), 1u);
        EXPECT_EQ(app.boxes.shown[0].text, c.text);
        EXPECT_EQ(app.boxes.shown[0].icon, c.icon);
    }
}

// The follow-up runs for missing-file errors under Missing, for damaged ones as well under
// MissingOrDamaged, and never for other errors. shownBefore starts at 99, so a recorded 1 proves
// the follow-up ran after the single report, and 99 that it did not run.
TEST(Reports, PatientWindowsFollowUpTheFileFaultsTheyAreToldOf) {
    struct Case {
        AppError error;
        FileFault after;
        bool followed;
    };
    const Case cases[] = {
        {patientFileMissing(), FileFault::Missing, true},
        {AppError(err::kFileNotFound, "Filen hittades inte"), FileFault::Missing, true},
        {patientFileDamaged("slut"), FileFault::Missing, false},
        {patientFileDamaged("slut"), FileFault::MissingOrDamaged, true},
        {patientFileMissing(), FileFault::MissingOrDamaged, true},
        {AppError(err::kObjectNotSet, "Objektvariabel saknas"), FileFault::MissingOrDamaged, false},
    };
    for (const Case& c : cases) {
        test::TestApp app;
        std::size_t shownBefore = 99;
        EXPECT_FALSE(patientWindowHandled(app.ctx, [&] { throw c.error; },
                                          {c.after, [&] { shownBefore = app.boxes.shown.size(); }}));
        ASSERT_EQ(app.boxes.shown.size(), 1u);
        // The follow-up comes after the report.
        EXPECT_EQ(shownBefore, c.followed ? 1u : 99u) << c.error.description();
    }
    // When the action returns, the call returns true, nothing is shown and the follow-up is not
    // called.
    test::TestApp app;
    bool followed = false;
    EXPECT_TRUE(patientWindowHandled(app.ctx, [] {}, {FileFault::MissingOrDamaged, [&] { followed = true; }}));
    EXPECT_FALSE(followed);
    EXPECT_TRUE(app.boxes.shown.empty());
}
