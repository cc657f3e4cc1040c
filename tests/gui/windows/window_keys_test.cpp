// The keyboard of every window, driven by real key events to the focused
// control of the window shown.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

#include "gui/widgets/flex_grid_view.h"
#include "gui/windows/frm_about.h"
#include "gui/windows/frm_allergic_history.h"
#include "gui/windows/frm_main.h"
#include "gui/windows/frm_medical_note.h"
#include "gui/windows/frm_pat_info.h"
#include "gui/windows/frm_settings.h"
#include "gui/windows/frm_splash.h"
#include "patient_windows.h"
#include "records/medicine_grids.h"

using namespace vistrel;
using test::kPnr;
using test::productXml;

namespace {

struct Keys : test::PatientWindows {
    Keys() {
        // The first medicine has a history, so "Historik" shows on opening.
        write(productXml({{"ID", "A1"}, {"RegNr", "R1"}, {"AllergicHistory", "1"}}) +
              productXml({{"ID", "B1"}, {"RegNr", "R2"}, {"ProductName", "Bricanyl"}}));
        activate();
    }

    static QWidget* focused() { return QApplication::focusWidget(); }
    // Offscreen, a window shown over another is not always made active as a
    // window manager would make it.
    static bool inFront(QWidget* w) {
        w->activateWindow();
        return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
    }
    // A key as the user types it: to whatever control has the focus.
    static void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        QWidget* f = focused();
        ASSERT_NE(f, nullptr) << "no control has the focus";
        QTest::keyClick(f, k, mods);
    }

    frmMain& search() { return hub->search(); }
    // The search window as the user meets it, with `text` typed.
    void typeInSearch(const std::string& text) {
        hub->showSearchWindow();
        search().txtSearch->setText(QString::fromStdString(text));
        ASSERT_EQ(focused(), search().txtSearch);
    }
    std::string handedOff() {
        auto it = browser->fields.find("/txtXml");
        return it == browser->fields.end() ? std::string() : it->second;
    }
    bool patientShown() { return hub->showPatientExists() && hub->showPatient().Visible(); }
};

// Every way the search window opens the patient window.
struct Opening {
    const char* name;
    std::function<void(Keys&)> open;
};

const Opening kOpenings[] = {
    {"a whole number and Enter",
     [](Keys& t) {
         t.typeInSearch(kPnr);
         Keys::key(Qt::Key_Return);
     }},
    {"Enter in the list",
     [](Keys& t) {
         t.typeInSearch("1912");
         Keys::key(Qt::Key_Return);
         ASSERT_EQ(Keys::focused(), t.search().List1);
         Keys::key(Qt::Key_Return);
     }},
    {"a double click in the list",
     [](Keys& t) {
         t.typeInSearch("1912");
         Keys::key(Qt::Key_Return);
         QListWidget* list = t.search().List1;
         const QRect r = list->visualItemRect(list->item(0));
         QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
         QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
     }},
    {"\"Välj patient\"",
     [](Keys& t) {
         t.typeInSearch("1912");
         Keys::key(Qt::Key_Return);
         QTest::mouseClick(t.search().cmdSelPat, Qt::LeftButton);
     }},
};

}  // namespace

TEST_F(Keys, ThePatientWindowTakesEnterAndEscapeRightAfterEveryWayOfOpening) {
    for (const Opening& way : kOpenings) {
        SCOPED_TRACE(way.name);
        browser->fields.clear();
        way.open(*this);
        ASSERT_TRUE(patientShown());
        frmShowPatient& patient = hub->showPatient();
        EXPECT_TRUE(patient.cmdAllergicHistory->isVisible());
        EXPECT_EQ(focused(), patient.chkMode);  // first in the focus order
        EXPECT_TRUE(patient.cmdSend->isDefault());

        // Escape: "Välj ny patient".
        key(Qt::Key_Escape);
        flush();
        EXPECT_FALSE(hub->showPatientExists());
        EXPECT_TRUE(search().Visible());
        EXPECT_EQ(focused(), search().txtSearch);

        // Opened again, Enter: "Ordinera".
        way.open(*this);
        ASSERT_TRUE(patientShown());
        EXPECT_EQ(focused(), hub->showPatient().chkMode);
        key(Qt::Key_Return);
        EXPECT_NE(handedOff().find("<Pnr>" + kPnr + "</Pnr>"), std::string::npos) << handedOff();
        EXPECT_TRUE(app.boxes.shown.empty());
        hub->unloadShowPatient();
        flush();
    }
}

TEST_F(Keys, TabGoesRoundThePatientWindowOnlyInItsOrder) {
    kOpenings[0].open(*this);  // the direct road leaves the search window open behind
    ASSERT_TRUE(patientShown());
    ASSERT_TRUE(search().Visible());
    frmShowPatient& p = hub->showPatient();
    const std::vector<QWidget*> order{p.chkMode, p.FlexGridCtl, p.cmdAllergicHistory, p.cmdNote,
                                      p.cmdPatInfo, p.cmdNyPatient, p.cmdSend};
    for (std::size_t i = 1; i <= order.size(); ++i) {
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), order[i % order.size()]) << "Tab " << i;
        EXPECT_EQ(hub->mdiArea().activeSubWindow(), p.subWindow());
    }
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), p.cmdSend);
    key(Qt::Key_Backtab);
    EXPECT_EQ(focused(), p.cmdNyPatient);

    // The search window stayed behind: a number without a file, searched
    // from it, still goes to the page only when the patient window is gone.
    key(Qt::Key_Return);  // the focused "Välj ny patient"
    flush();
    EXPECT_TRUE(handedOff().empty());
    typeInSearch("200001011234");
    key(Qt::Key_Return);
    EXPECT_NE(handedOff().find("200001011234"), std::string::npos);
}

TEST_F(Keys, AFocusedButtonTakesEnterAndSpaceForItself) {
    struct Case {
        const char* name;
        Qt::Key key;
        int tabs;  // from chkMode
        std::function<void(Keys&)> check;
    };
    const Case cases[] = {
        {"Enter on \"Välj ny patient\"", Qt::Key_Return, 5,
         [](Keys& t) {
             EXPECT_FALSE(t.hub->showPatientExists());
             EXPECT_TRUE(t.handedOff().empty());
         }},
        {"Space on \"Välj ny patient\"", Qt::Key_Space, 5,
         [](Keys& t) { EXPECT_FALSE(t.hub->showPatientExists()); }},
        {"Space on \"Ordinera\"", Qt::Key_Space, 6,
         [](Keys& t) { EXPECT_FALSE(t.handedOff().empty()); }},
        {"Enter on \"Historik\"", Qt::Key_Return, 2,
         [](Keys& t) {
             ASSERT_TRUE(t.hub->historyExists());
             frmAllergicHistory& h = t.hub->history();
             EXPECT_TRUE(h.isVisible());
             EXPECT_TRUE(t.handedOff().empty());
             t.hub->unloadHistory();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        browser->fields.clear();
        kOpenings[0].open(*this);
        for (int i = 0; i < c.tabs; ++i)
            key(Qt::Key_Tab);
        key(c.key);
        flush();
        c.check(*this);
        hub->unloadShowPatient();
        flush();
    }
}

TEST_F(Keys, TheDetailsDialogClosesOnlyByItsButtonAndEnterThenStaysWithMerInfo) {
    kOpenings[0].open(*this);
    frmShowPatient& p = hub->showPatient();
    p.cmdPatInfo->setFocus();
    int shown = 0;
    std::function<void(QWidget*)> answer = [&](QWidget* w) {
        auto* d = qobject_cast<frmPatInfo*>(w);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(inFront(d));
        ++shown;
        EXPECT_EQ(focused(), d->cmdOK);
        EXPECT_FALSE(d->cmdOK->isDefault());
        key(Qt::Key_Escape);  // OK is not the cancel button
        EXPECT_TRUE(d->isVisible());
        key(Qt::Key_Return);  // the focused OK
        EXPECT_FALSE(d->isVisible());
    };
    test::whenModalOpens(answer);
    key(Qt::Key_Return);
    flush();
    EXPECT_EQ(shown, 1);
    // Back in the patient window, "Mer info" has the focus and takes Enter again.
    activate();
    QApplication::processEvents();
    EXPECT_EQ(focused(), p.cmdPatInfo);
    test::whenModalOpens(answer);
    key(Qt::Key_Return);
    flush();
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(handedOff().empty());
    EXPECT_TRUE(p.cmdSend->isDefault());
}

TEST_F(Keys, TheSearchWindowsButtonsTakeEnter) {
    typeInSearch("1912");
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), search().cmdSearchPat);
    key(Qt::Key_Return);
    ASSERT_EQ(search().List1->count(), 1);
    ASSERT_EQ(focused(), search().List1);
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), search().cmdSelPat);
    key(Qt::Key_Return);
    ASSERT_TRUE(patientShown());
    EXPECT_EQ(focused(), hub->showPatient().chkMode);
    // Escape in a window without a cancel button does nothing.
    hub->showSearchWindow();
    key(Qt::Key_Escape);
    EXPECT_EQ(focused(), search().txtSearch);
}

TEST_F(Keys, TheHistoryWindowsDefaultButtonTakesEnterFromTheGridAndEscapeDoesNothing) {
    kOpenings[0].open(*this);
    hub->showPatient().cmdAllergicHistory->click();
    ASSERT_TRUE(hub->historyExists());
    QPointer<frmAllergicHistory> h(&hub->history());
    ASSERT_TRUE(inFront(h.data()));
    EXPECT_EQ(focused(), h->cmdBack);
    EXPECT_TRUE(h->cmdBack->isDefault());
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), h->FlexGridCtl);
    key(Qt::Key_Escape);
    flush();
    ASSERT_FALSE(h.isNull());
    key(Qt::Key_Return);
    flush();
    EXPECT_TRUE(h.isNull());
}

TEST_F(Keys, TheNotesWindowsButtonTakesEnterAndItsNoteBoxKeepsIt) {
    frmExtendedInfo& n = openNotes();
    EXPECT_EQ(focused(), n.Text2->isEnabled() ? static_cast<QWidget*>(n.Text2) : n.Text1);
    n.Text1->setFocus();
    key(Qt::Key_Return);  // a line break in the general information
    EXPECT_TRUE(n.Text1->toPlainText().contains(QLatin1Char('\n')));
    n.Text1->setPlainText(QString());
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), n.cmdClose);
    key(Qt::Key_Return);  // "Återgå"
    flush();
    ASSERT_TRUE(patientShown());
    EXPECT_FALSE(hub->extendedInfo().Visible());
}

TEST_F(Keys, TheReasonDialogsButtonsTakeEnterAndEscapeDoesNothing) {
    bool seen = false;
    test::whenModalOpens([&](QWidget* w) {
        auto* d = qobject_cast<frmAllergicExtendedInfo*>(w);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(inFront(d));
        seen = true;
        EXPECT_EQ(focused(), d->txtExtendedMedicalInfo);
        key(Qt::Key_Return);  // the reason box keeps Enter
        key(Qt::Key_Escape);
        EXPECT_TRUE(d->isVisible());
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        ASSERT_EQ(focused(), d->cmdCancel);
        key(Qt::Key_Return);
        EXPECT_FALSE(d->isVisible());
    });
    hub->askReason({false, ""}, [](const std::string&) {});
    EXPECT_TRUE(seen);
}

TEST_F(Keys, TheMedicineNoteWindowsButtonTakesEnter) {
    frmShowPatient& p = openPatient();
    bool seen = false;
    test::whenModalOpens([&](QWidget* w) {
        auto* n = qobject_cast<frmMedicalNote*>(w);
        ASSERT_NE(n, nullptr);
        ASSERT_TRUE(inFront(n));
        seen = true;
        EXPECT_EQ(focused(), n->txtExtendedMedicalInfo);
        QTest::keyClicks(focused(), QStringLiteral("Utsatt"));
        key(Qt::Key_Escape);  // no cancel button
        EXPECT_TRUE(n->isVisible());
        key(Qt::Key_Tab);
        ASSERT_EQ(focused(), n->cmdSave);
        key(Qt::Key_Return);
    });
    press(*p.FlexGridCtl, 1, grid::medication::kTickCol);
    flush();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(hub->medicalNoteExists());
    EXPECT_EQ(column("ExtendedMedicalInfo")[0], "Utsatt");
    EXPECT_TRUE(p.cmdSend->isDefault());
}

TEST_F(Keys, OnlyTheLeftButtonMovesThePatientGridsRow) {
    frmShowPatient& p = openPatient();
    ASSERT_EQ(p.FlexGrid.Row(), 1);
    const QString caption = p.Frame1->title();
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
        press(*p.FlexGridCtl, 2, grid::medication::kMedicineCol, b);
        EXPECT_EQ(p.FlexGrid.Row(), 1);
        EXPECT_EQ(p.Frame1->title(), caption);
    }
    press(*p.FlexGridCtl, 2, grid::medication::kMedicineCol);
    EXPECT_EQ(p.FlexGrid.Row(), 2);
    EXPECT_NE(p.Frame1->title(), caption);
}

// ---- Window decorations ----

namespace {

struct Decorations {
    bool title, systemMenu, minimise, maximise, close;
};

Decorations decorationsOf(const QWidget& w) {
    const Qt::WindowFlags f = w.windowFlags();
    return {f.testFlag(Qt::WindowTitleHint), f.testFlag(Qt::WindowSystemMenuHint),
            f.testFlag(Qt::WindowMinimizeButtonHint), f.testFlag(Qt::WindowMaximizeButtonHint),
            f.testFlag(Qt::WindowCloseButtonHint)};
}

}  // namespace

TEST_F(Keys, EveryWindowAsksForExactlyItsDecorations) {
    frmAbout about(app.ctx, *hub->services().systemInfo, &hub->mainWindow());
    frmSettings settings(app.ctx, *hub->services().folderPicker, &hub->mainWindow());
    struct Case {
        const char* name;
        QWidget* window;
        Qt::WindowType type;
        Decorations expected;
    };
    const Case cases[] = {
        {"login window", &hub->login(), Qt::Dialog, {true, false, false, false, false}},
        {"main window", &hub->mainWindow(), Qt::Window, {true, true, true, false, true}},
        {"settings dialog", &settings, Qt::Tool, {true, true, false, false, true}},
        {"About box", &about, Qt::Dialog, {true, true, false, false, true}},
        {"details dialog", &hub->patInfo(), Qt::Dialog, {true, true, false, false, true}},
        {"medicine note window", &hub->medicalNote(), Qt::Dialog, {true, false, false, false, false}},
        {"reason dialog", &hub->allergicExtendedInfo(), Qt::Dialog, {true, false, false, false, false}},
        {"history window", &hub->history(), Qt::Dialog, {true, true, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.window->windowFlags().testFlag(Qt::CustomizeWindowHint));
        EXPECT_EQ(c.window->windowType(), c.type);
        const Decorations d = decorationsOf(*c.window);
        EXPECT_EQ(d.title, c.expected.title);
        EXPECT_EQ(d.systemMenu, c.expected.systemMenu);
        EXPECT_EQ(d.minimise, c.expected.minimise);
        EXPECT_EQ(d.maximise, c.expected.maximise);
        EXPECT_EQ(d.close, c.expected.close);
        if (c.window != &hub->mainWindow()) {
            EXPECT_EQ(c.window->minimumSize(), c.window->maximumSize());  // a fixed border
        }
    }
    // The child windows of the main window have no border at all.
    for (MdiChild* child : std::initializer_list<MdiChild*>{&search(), &hub->showPatient(), &hub->extendedInfo()})
        EXPECT_TRUE(child->subWindow()->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(Keys, AWindowWithoutAMinimiseBoxDoesNotStayMinimisedNorDoesItsOwner) {
    kOpenings[0].open(*this);
    hub->showPatient().cmdAllergicHistory->click();
    ASSERT_TRUE(hub->historyExists());
    frmAllergicHistory& h = hub->history();
    ASSERT_TRUE(h.isVisible());
    // As a window manager does it: the main window goes with its dialog.
    hub->mainWindow().setWindowState(Qt::WindowMinimized);
    h.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !h.isMinimized() && !hub->mainWindow().isMinimized(); }));
    EXPECT_TRUE(h.isVisible());
    // The main window has its minimise box: alone, it stays minimised.
    hub->unloadHistory();
    flush();
    hub->mainWindow().setWindowState(Qt::WindowMinimized);
    QTest::qWait(50);
    EXPECT_TRUE(hub->mainWindow().isMinimized());
    hub->mainWindow().setWindowState(Qt::WindowNoState);
}
