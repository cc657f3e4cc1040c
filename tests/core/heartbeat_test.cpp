/*
 * Drives Heartbeat through its timer tick with a scripted import and a fake patient window. Every
 * tenth counted tick runs the import; when it took something in and the window was visible before
 * it, the window is reloaded with the pnr it shows afterwards. Any error becomes one critical OK
 * box, and for some errors the app is ended so that no import starts again. While an import or its
 * error box is on screen, nested ticks start nothing and leave the count at zero.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/errors.h"
#include "core/heartbeat.h"
#include "test_app.h"

using namespace vistrel;
using vistrel::test::TestApp;

namespace {

// Records the pnr of each reload; onReload lets a test throw from inside the reload.
struct FakePatientWindow : PatientWindowSeam {
    bool visible = false;
    std::string pnr = "191212121212";
    std::vector<std::string> reloads;
    std::function<void()> onReload;
    bool isVisible() override { return visible; }
    std::string shownPnr() override { return pnr; }
    void ReadPatientFolder(const std::string& p) override {
        reloads.push_back(p);
        if (onReload)
            onReload();
    }
};

// A heartbeat over a scripted import and an optional patient window.
struct Beat {
    // Heartbeat is declared last, so everything its callbacks touch already exists when it is
    // built; the callbacks read import and windowExists on each call, so a test may change them
    // after construction.
    TestApp app;
    FakePatientWindow window;
    bool windowExists = true;
    int imports = 0;
    // By default nothing is taken in, so no reload follows.
    std::function<bool()> import = [] { return false; };
    Heartbeat heartbeat{app.ctx,
                        [this] {
                            ++imports;
                            return import();
                        },
                        [this]() -> PatientWindowSeam* {
                            return windowExists ? &window : nullptr;
                        }};

    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            heartbeat.Timer1_Timer();
    }
};

}  // namespace

// After 25 ticks the count is 5, the ticks since the import at 20, so the count restarts after
// each import.
TEST(Heartbeat, ImportsOnTheTenthAndTwentiethTickOnly) {
    Beat b;
    std::vector<int> importedAt;
    for (int tick = 1; tick <= 25; ++tick) {
        const int before = b.imports;
        b.heartbeat.Timer1_Timer();
        if (b.imports != before)
            importedAt.push_back(tick);
    }
    EXPECT_EQ(importedAt, (std::vector<int>{10, 20}));
    EXPECT_EQ(b.heartbeat.timerCount(), 5);
    EXPECT_TRUE(b.app.boxes.shown.empty());
}

// Exactly one import runs in ten ticks, whatever the window's state.
TEST(Heartbeat, ReloadsOnlyAVisiblePatientWindowAfterAnImportThatTookSomethingIn) {
    struct Case {
        const char* name;
        bool exists, visible, imported;
        bool reloads;
    };
    const Case cases[] = {
        {"never opened", false, false, true, false},
        {"hidden", true, false, true, false},
        {"visible, nothing imported", true, true, false, false},
        {"visible, something imported", true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Beat b;
        b.windowExists = c.exists;
        b.window.visible = c.visible;
        // c is captured by reference; it lives until the end of this loop iteration, longer than
        // b.
        b.import = [&] { return c.imported; };
        b.ticks(10);
        EXPECT_EQ(b.imports, 1);
        EXPECT_EQ(b.window.reloads.size(), c.reloads ? 1u : 0u);
        EXPECT_TRUE(b.app.boxes.shown.empty());
    }
}

TEST(Heartbeat, NotesVisibilityBeforeTheImportAndReloadsThePatientShownAfterIt) {
    // Visible before the import, hidden by it: still reloaded, with the
    // label's text as it is after the import.
    Beat shown;
    shown.window.visible = true;
    shown.import = [&] {
        shown.window.visible = false;
        shown.window.pnr = "200001012380";
        return true;
    };
    shown.ticks(10);
    EXPECT_EQ(shown.window.reloads, (std::vector<std::string>{"200001012380"}));

    // Hidden before the import, shown by it: no reload.
    Beat hidden;
    hidden.import = [&] {
        hidden.window.visible = true;
        return true;
    };
    hidden.ticks(10);
    EXPECT_TRUE(hidden.window.reloads.empty());
}

// For each error, from the import or from the reload, the box text, title, icon and buttons are
// checked, together with whether the app is ended.
TEST(Heartbeat, ErrorTable) {
    const std::string noConnection =
        "Kunde inte ansluta till Vistrels loginserver. Kontrollera din internetförbindelse.";
    struct Case {
        const char* name;
        std::function<void()> raise;
        bool inReload;
        std::string text;
        bool ends;
    };
    const Case cases[] = {
        {"article-number check", [] { throw vnrCheckError("fel"); }, false,
         "Kontroll av varunummer felaktig.\r\nAnledning: fel ", false},
        {"server unreachable", [] { throw AppError(err::kServerUnreachable, "x"); }, false,
         noConnection, false},
        {"no incoming folder", [] { throw noInFolderError(); }, false,
         "Det finns ingen katalog för inkommande recept.", true},
        {"message does not parse", [] { throw prescriptionFileDamaged("r"); }, false,
         "Receptfil är skadad.\r\nAnledning: r", true},
        {"platform error", [] { throw AppError(err::kPermissionDenied, "Permission denied"); },
         false, "Permission denied", true},
        {"not a numbered error", [] { throw std::runtime_error("bad_alloc"); }, false,
         "bad_alloc", true},
        {"shown patient's file gone", [] { throw patientFileMissing(); }, true,
         "Patientens fil saknas.", true},
        {"shown patient's file damaged", [] { throw patientFileDamaged("r"); }, true,
         "Patientfil är skadad.\r\nAnledning: r", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Beat b;
        b.window.visible = true;
        // Here the import succeeds and the reload of the visible window throws.
        if (c.inReload) {
            b.import = [] { return true; };
            b.window.onReload = c.raise;
        } else {
            b.import = [&] {
                c.raise();
                return true;
            };
        }
        b.ticks(10);
        ASSERT_EQ(b.app.boxes.shown.size(), 1u);
        const auto& box = b.app.boxes.shown[0];
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.title, "Vistrel");
        EXPECT_EQ(box.icon, Icon::Critical);
        EXPECT_EQ(box.buttons, Buttons::Ok);
        EXPECT_EQ(b.app.end.count, c.ends ? 1 : 0);
        // The rest of the tick is dropped: no reload after a failed import.
        if (!c.inReload) {
            EXPECT_TRUE(b.window.reloads.empty());
        }

        // A tolerated error leaves the heartbeat running; after an ending one
        // no import starts again.
        b.ticks(10);
        // After an ending error, ten more ticks import nothing; after a tolerated one, they import
        // again.
        EXPECT_EQ(b.imports, c.ends ? 1 : 2);
        // busy() is false after either kind, so the heartbeat is not left stuck mid-import.
        EXPECT_FALSE(b.heartbeat.busy());
    }
}

TEST(Heartbeat, NoImportStartsWhileAnotherOrItsErrorMessageIsOnScreen) {
    Beat b;
    bool failOnce = true;
    // The import itself lets ticks through (as a nested event loop would).
    b.import = [&] {
        // Re-entering from inside the import: none of these 25 ticks may start a second import.
        b.ticks(25);
        if (failOnce) {
            failOnce = false;
            // Only the first run throws, so the error box is shown once.
            throw vnrCheckError("r");
        }
        return false;
    };
    // And so does its error message while it waits for OK.
    b.app.boxes.onShow = [&](const test::ShownMessage&) {
        // The heartbeat is still busy while its error box waits for OK.
        EXPECT_TRUE(b.heartbeat.busy());
        b.ticks(25);
    };
    b.ticks(10);
    EXPECT_EQ(b.imports, 1);
    EXPECT_EQ(b.app.boxes.shown.size(), 1u);
    EXPECT_FALSE(b.heartbeat.busy());

    // Once the message is gone, the count starts again from where it stood.
    EXPECT_EQ(b.heartbeat.timerCount(), 0);
    b.ticks(9);
    EXPECT_EQ(b.imports, 1);
    b.ticks(1);
    EXPECT_EQ(b.imports, 2);
}
