// The keyboard of every window, driven by real key events to the focused
// control of the window shown.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QGuiApplication>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include "gui/adapters/qt_message_box.h"
#include "gui/widgets/flex_grid_view.h"
#include "gui/windows/frm_about.h"
#include "gui/windows/frm_allergic_history.h"
#include "gui/windows/frm_main.h"
#include "gui/windows/frm_medical_note.h"
#include "gui/windows/frm_pat_info.h"
#include "gui/windows/frm_settings.h"
#include "gui/windows/frm_splash.h"
#include "gui/windows/window_keys.h"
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
    // A medicine in the notes window, with its warning's history.
    void writeNotedWithHistory() {
        write(productXml({{"ID", "A1"}, {"RegNr", "R1"}, {"AllergicHistory", "1"}, {"ExtendedMedicalInfo", "Ta med mat"}}),
              test::historyXml("R1", "1", "Klåda"));
    }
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

// Enter in the search box searches and Enter in the list opens, whatever
// the shift state, with the keys to the focused control.
TEST_F(Keys, TheSearchWindowsEnterSearchesAndOpensWhateverTheShiftState) {
    for (Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{Qt::ShiftModifier},
                                           Qt::KeyboardModifiers{Qt::ControlModifier}}) {
            SCOPED_TRACE(testing::Message() << "key " << enter << ", modifiers " << mods.toInt());
            typeInSearch("1912");
            key(enter, mods);
            ASSERT_EQ(search().List1->count(), 1);
            ASSERT_EQ(focused(), search().List1);
            key(enter, mods);
            EXPECT_TRUE(patientShown());
            EXPECT_EQ(focused(), hub->showPatient().chkMode);
            EXPECT_TRUE(app.boxes.shown.empty());
            hub->unloadShowPatient();
            flush();
        }
    }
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

namespace {

std::string nameOf(const QWidget* w) {
    if (!w)
        return "nothing";
    if (const auto* b = qobject_cast<const QPushButton*>(w))
        return "\"" + b->text().toStdString() + "\"";
    return w->metaObject()->className();
}

}  // namespace

// Hidden for the notes window, the patient window held the focus, and Qt
// passed it on to the next control while hiding it. Back by "Återgå", the
// focus is where the user left, and Enter acts there: never in "Mer info".
TEST_F(Keys, BackFromTheNotesWindowTheFocusIsWhereThePatientWindowWasLeft) {
    struct Road {
        const char* name;
        bool warning;  // a medicine with a warning: its button stands for the note button
        // Opens the notes window; the control the user left.
        std::function<QWidget*(frmShowPatient&)> leave;
        bool enterPrescribes;  // else Enter presses that button again
    };
    const Road roads[] = {
        {"\"Notering om patient\" pressed by Enter", false,
         [](frmShowPatient& p) -> QWidget* {
             p.cmdNote->setFocus();
             key(Qt::Key_Return);
             return p.cmdNote;
         },
         false},
        {"the warning button clicked", true,
         [](frmShowPatient& p) -> QWidget* {
             QTest::mouseClick(p.cmdExtInfo, Qt::LeftButton);
             return p.cmdExtInfo;
         },
         false},
        {"the grid, when the note button's handler runs", false,
         [](frmShowPatient& p) -> QWidget* {
             p.FlexGridCtl->setFocus();
             p.cmdNote_Click();
             return p.FlexGridCtl;
         },
         true},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        browser->fields.clear();
        write(productXml({{"ID", "A1"}, {"RegNr", "R1"}, {"AllergicHistory", "1"},
                          {"Allergic", road.warning ? "1" : "0"}}) +
              productXml({{"ID", "B1"}, {"RegNr", "R2"}, {"ProductName", "Bricanyl"}}));
        frmShowPatient& p = openPatient();
        QWidget* left = road.leave(p);
        flush();
        ASSERT_TRUE(hub->extendedInfo().Visible());
        QTest::mouseClick(hub->extendedInfo().cmdClose, Qt::LeftButton);  // "Återgå"
        flush();
        ASSERT_TRUE(patientShown());
        EXPECT_EQ(focused(), left) << nameOf(focused());

        test::UnexpectedModal details;
        key(Qt::Key_Return);
        flush();
        EXPECT_FALSE(details.seen);
        if (road.enterPrescribes) {
            EXPECT_NE(handedOff().find("<Pnr>" + kPnr + "</Pnr>"), std::string::npos) << handedOff();
        } else {
            EXPECT_TRUE(handedOff().empty());
            EXPECT_TRUE(hub->extendedInfo().Visible());
        }
        hub->unloadExtendedInfo();
        hub->unloadShowPatient();
        flush();
    }
}

// "Notering om patient" and the warning button take turns in one place.
// When the notes window set or removed the patient's only warning, the
// button pressed is hidden on the way back; the focus goes to the one shown
// in its place, and Enter opens the notes window again: never "Ordinera",
// never "Mer info".
TEST_F(Keys, BackFromTheNotesWindowAfterTheWarningChangedTheFocusIsOnTheButtonInThePressedOnesPlace) {
    struct Road {
        const char* name;
        bool warning;  // the patient's only warning, which the notes window turns over
        bool byEnter;  // else the mouse
    };
    const Road roads[] = {
        {"\"Notering om patient\" by Enter, a warning set", false, true},
        {"\"Notering om patient\" clicked, a warning set", false, false},
        {"the warning button by Enter, the warning removed", true, true},
        {"the warning button clicked, the warning removed", true, false},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        browser->fields.clear();
        write(productXml({{"ID", "A1"}, {"RegNr", "R1"}, {"ExtendedMedicalInfo", "Ta med mat"},
                          {"Allergic", road.warning ? "1" : "0"}}) +
              productXml({{"ID", "B1"}, {"RegNr", "R2"}, {"ProductName", "Bricanyl"}}));
        frmShowPatient& p = openPatient();
        QPushButton* pressed = road.warning ? p.cmdExtInfo : p.cmdNote;
        QPushButton* inItsPlace = road.warning ? p.cmdNote : p.cmdExtInfo;
        ASSERT_TRUE(pressed->isVisible());
        if (road.byEnter) {
            pressed->setFocus();
            key(Qt::Key_Return);
        } else {
            QTest::mouseClick(pressed, Qt::LeftButton);
        }
        flush();
        ASSERT_TRUE(hub->extendedInfo().Visible());
        frmExtendedInfo& n = hub->extendedInfo();
        ASSERT_EQ(n.FlexGrid.TextMatrix(1, grid::notes::kIdCol), "A1");
        answerReason("Utslag");
        n.chkAllergic->click();
        ASSERT_TRUE(reasonDialogSeen);
        ASSERT_EQ(column("Allergic")[0], road.warning ? "0" : "1");
        QTest::mouseClick(n.cmdClose, Qt::LeftButton);  // "Återgå"
        flush();
        ASSERT_TRUE(patientShown());
        ASSERT_FALSE(pressed->isVisible());
        ASSERT_TRUE(inItsPlace->isVisible());
        EXPECT_EQ(focused(), inItsPlace) << nameOf(focused());

        test::UnexpectedModal details;
        key(Qt::Key_Return);
        flush();
        EXPECT_FALSE(details.seen);
        EXPECT_TRUE(handedOff().empty()) << handedOff();
        EXPECT_TRUE(hub->extendedInfo().Visible());
        hub->unloadExtendedInfo();
        hub->unloadShowPatient();
        flush();
    }
}

// The same for the search window, hidden to open a patient and shown again
// when the patient window cannot be filled.
TEST_F(Keys, TheSearchWindowShownAgainAfterAFailedOpeningHasTheFocusInTheList) {
    write(productXml({{"ID", "A1"}}, {"PrescribedBy"}));  // the details cannot be shown
    typeInSearch("1912");
    key(Qt::Key_Return);
    ASSERT_EQ(focused(), search().List1);
    key(Qt::Key_Return);
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    ASSERT_TRUE(search().Visible());
    EXPECT_EQ(focused(), search().List1) << nameOf(focused());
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

// ---- Enter declared for a control ----

namespace {

// A window of its own: a box with its own Enter, a plain box, a note box, a
// button and the default button.
struct EnterWindow {
    QWidget window;
    QLineEdit* own = new QLineEdit(&window);
    QLineEdit* plain = new QLineEdit(&window);
    QPlainTextEdit* note = new QPlainTextEdit(&window);
    QPushButton* other = new QPushButton(QStringLiteral("Annan"), &window);
    QPushButton* ok = new QPushButton(QStringLiteral("OK"), &window);
    int ownEnters = 0, windowEnters = 0, others = 0, oks = 0;

    EnterWindow() {
        QObject::connect(other, &QPushButton::clicked, [this] { ++others; });
        QObject::connect(ok, &QPushButton::clicked, [this] { ++oks; });
    }
    void declare(bool windowWide) {
        std::vector<EnterAction> enter{{own, [this] { ++ownEnters; }}};
        if (windowWide)
            enter.push_back({&window, [this] { ++windowEnters; }});
        declareKeys(window, {.focusOrder = {own, plain, note, other, ok}, .defaultButton = ok, .enter = enter});
    }
};

// Lets every key through, as another part of the program might watch them.
struct Watcher : QObject {
    bool eventFilter(QObject*, QEvent*) override { return false; }
};

}  // namespace

// Enter declared for a control acts once, before the default button, with
// whatever modifiers; a focused button and a note box keep Enter; and none
// of it hangs on the order in which the window declared its keys and other
// watchers came to its controls.
TEST(EnterDeclaredForAControl, ActsOnceWhateverTheOrderOfDeclarationAndWatchers) {
    test::qtApp();
    struct Road {
        const char* name;
        std::function<void(EnterWindow&, Watcher&)> build;
    };
    const Road roads[] = {
        {"declared once", [](EnterWindow& w, Watcher&) { w.declare(false); }},
        {"a watcher before the declaration",
         [](EnterWindow& w, Watcher& watcher) {
             w.own->installEventFilter(&watcher);
             w.declare(false);
         }},
        {"a watcher after the declaration",
         [](EnterWindow& w, Watcher& watcher) {
             w.declare(false);
             w.own->installEventFilter(&watcher);
         }},
        {"declared again after a watcher came",
         [](EnterWindow& w, Watcher& watcher) {
             w.declare(false);
             w.own->installEventFilter(&watcher);
             w.declare(false);
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        EnterWindow w;
        Watcher watcher;
        road.build(w, watcher);
        w.window.show();
        struct Press {
            QWidget* to;
            Qt::KeyboardModifiers mods;
            int own, oks, others;  // the counts after it
        };
        const Press presses[] = {
            {w.own, {}, 1, 0, 0},
            {w.own, Qt::ControlModifier, 2, 0, 0},  // the modifiers are not looked at
            {w.plain, {}, 2, 1, 0},                 // the default button
            {w.plain, Qt::ControlModifier, 2, 1, 0},
            {w.other, {}, 2, 1, 1},  // the focused button
            {w.note, {}, 2, 1, 1},   // a line break in the note
        };
        for (const Press& p : presses) {
            p.to->setFocus();
            QTest::keyClick(p.to, Qt::Key_Return, p.mods);
            EXPECT_EQ(w.ownEnters, p.own) << p.to->metaObject()->className();
            EXPECT_EQ(w.oks, p.oks) << p.to->metaObject()->className();
            EXPECT_EQ(w.others, p.others) << p.to->metaObject()->className();
        }
        EXPECT_EQ(w.note->toPlainText(), QStringLiteral("\n"));
    }
}

// Declared for the window itself, Enter acts wherever the focus is in it
// (and with none), except on a focused button or in a note box.
TEST(EnterDeclaredForAControl, OneForTheWindowActsEverywhereInIt) {
    test::qtApp();
    EnterWindow w;
    w.declare(true);
    w.window.show();
    for (QWidget* to : std::initializer_list<QWidget*>{w.own, w.plain}) {
        to->setFocus();
        QTest::keyClick(to, Qt::Key_Return);
    }
    EXPECT_EQ(w.ownEnters, 1);  // its own entry comes first
    EXPECT_EQ(w.windowEnters, 1);
    if (QWidget* f = w.window.focusWidget())
        f->clearFocus();
    QTest::keyClick(&w.window, Qt::Key_Enter);
    EXPECT_EQ(w.windowEnters, 2);
    w.other->setFocus();
    QTest::keyClick(w.other, Qt::Key_Return);
    EXPECT_EQ(w.others, 1);
    EXPECT_EQ(w.windowEnters, 2);
    EXPECT_EQ(w.oks, 0);
}

// ---- The keyboard after a modal window ----

namespace {

// A key as the keyboard sends it: to the window that has the keyboard, if
// any window has it.
void typed(Qt::Key k, Qt::KeyboardModifiers mods = {}) {
    QWindow* w = QGuiApplication::focusWindow();
    ASSERT_NE(w, nullptr) << "no window has the keyboard";
    QTest::keyClick(w, k, mods);
}

// Keys to the focused control, inside a modal window's own loop: nothing
// else runs in between, as for a user's keys.
void keys(std::initializer_list<Qt::Key> ks) {
    for (Qt::Key k : ks)
        Keys::key(k);
}

bool activeSoon(QWidget* w) {
    return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 1000);
}

// One road to a modal window: what leads to it (returns once it closed), the
// keys that close it, and the control the focus should come back to.
struct ModalRoad {
    const char* name;
    friend void PrintTo(const ModalRoad& r, std::ostream* os) { *os << r.name; }
    std::function<void(Keys&)> before;
    std::function<void(Keys&)> open;
    std::function<void()> close;
    std::function<QWidget*(Keys&)> focusBack;
};

const ModalRoad kModalRoads[] = {
    {"AboutBoxByCtrlOClosedByEscape", [](Keys&) {},
     [](Keys&) { typed(Qt::Key_O, Qt::ControlModifier); }, [] { keys({Qt::Key_Escape}); },
     [](Keys& t) -> QWidget* { return t.search().txtSearch; }},
    {"SettingsByCtrlIClosedByAvbryt", [](Keys&) {},
     [](Keys&) { typed(Qt::Key_I, Qt::ControlModifier); }, [] { keys({Qt::Key_Backtab, Qt::Key_Return}); },
     [](Keys& t) -> QWidget* { return t.search().txtSearch; }},
    {"DetailsDialogClosedByEnter",
     [](Keys& t) { t.openPatient().cmdPatInfo->setFocus(); },
     [](Keys&) { typed(Qt::Key_Return); }, [] { keys({Qt::Key_Return}); },
     [](Keys& t) -> QWidget* { return t.hub->showPatient().cmdPatInfo; }},
    {"ModalHistoryWindowClosedByEnter",
     [](Keys& t) {
         t.writeNotedWithHistory();
         t.openNotes().cmdAllergicHistory->setFocus();
     },
     [](Keys&) { typed(Qt::Key_Return); }, [] { keys({Qt::Key_Return}); },
     [](Keys& t) -> QWidget* { return t.hub->extendedInfo().cmdAllergicHistory; }},
    {"ReasonDialogClosedByAvbryt",
     [](Keys& t) {
         t.writeNotedWithHistory();
         t.openNotes().chkAllergic->setFocus();
     },
     [](Keys&) { typed(Qt::Key_Space); }, [] { keys({Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}); },
     [](Keys& t) -> QWidget* { return t.hub->extendedInfo().chkAllergic; }},
    {"MedicineNoteClosedByOK", [](Keys& t) { t.openPatient(); },
     [](Keys& t) { Keys::press(*t.hub->showPatient().FlexGridCtl, 1, grid::medication::kTickCol); },
     [] { keys({Qt::Key_Tab, Qt::Key_Return}); },
     [](Keys& t) -> QWidget* { return t.hub->showPatient().FlexGridCtl; }},
    {"MessageBoxClosedByEnter", [](Keys&) {},
     [](Keys&) { QtMessageBoxes().show("Ange personnummer vid sökning", "Vistrel", Icon::None, Buttons::Ok); },
     [] { keys({Qt::Key_Return}); }, [](Keys& t) -> QWidget* { return t.search().txtSearch; }},
    {"QuestionBoxAnsweredByEscape", [](Keys&) {},
     [](Keys&) {
         QtMessageBoxes().show("Vill du verkligen avsluta Vistrel?", "Vistrel", Icon::Exclamation,
                               Buttons::YesNo);
     },
     [] { keys({Qt::Key_Escape}); }, [](Keys& t) -> QWidget* { return t.search().txtSearch; }},
};

struct AfterAModal : Keys, ::testing::WithParamInterface<ModalRoad> {};

}  // namespace

TEST_P(AfterAModal, TheWindowItWasOpenedOverHasTheKeyboardAndTheMenusKeysActAtOnce) {
    const ModalRoad& road = GetParam();
    hub->showSearchWindow();
    road.before(*this);
    ASSERT_NE(focused(), nullptr);
    bool closed = false;
    test::whenModalOpens([&](QWidget* modal) {
        ASSERT_TRUE(inFront(modal));
        road.close();
        closed = !modal->isVisible();
    });
    road.open(*this);
    flush();
    ASSERT_TRUE(closed) << "the keys did not close it";

    mainApp& main = hub->mainWindow();
    ASSERT_TRUE(activeSoon(&main));
    EXPECT_EQ(focused(), road.focusBack(*this));

    // Ctrl+O opens the About box at once, and Alt+H the help menu.
    bool about = false;
    test::whenModalOpens([&](QWidget* modal) {
        about = qobject_cast<frmAbout*>(modal) != nullptr;
        keys({Qt::Key_Escape});
    });
    typed(Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(about);
    ASSERT_TRUE(activeSoon(&main));
    typed(Qt::Key_H, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.Help->isVisible(); }, 1000));
    main.Help->close();
}

INSTANTIATE_TEST_SUITE_P(EveryModalWindow, AfterAModal, ::testing::ValuesIn(kModalRoads),
                         [](const ::testing::TestParamInfo<ModalRoad>& info) {
                             return std::string(info.param.name);
                         });

// The reason dialog over the medicine note: each gives the keyboard back to
// the window below it, and a message box shown right after a dialog closed
// gives it back to the same window.
TEST_F(Keys, AModalOverAModalGivesTheKeyboardBackToTheOneBelow) {
    openPatient();
    bool reasonClosed = false;
    bool boxClosed = false;
    QPointer<frmMedicalNote> note;
    test::whenModalOpens([&](QWidget* w) {
        note = qobject_cast<frmMedicalNote*>(w);
        ASSERT_NE(note, nullptr);
        ASSERT_TRUE(inFront(note));
        note->chkAllergic->setFocus();
        test::whenModalOpens([&](QWidget* reason) {
            ASSERT_NE(qobject_cast<frmAllergicExtendedInfo*>(reason), nullptr);
            ASSERT_TRUE(inFront(reason));
            keys({Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return});  // "Avbryt"
            reasonClosed = !reason->isVisible();
        });
        typed(Qt::Key_Space);
        EXPECT_TRUE(reasonClosed);
        EXPECT_TRUE(activeSoon(note));
        EXPECT_EQ(focused(), note->chkAllergic);

        // A box shown right after a dialog closed, before the keyboard is
        // back, closed by its key. Each gets the keyboard on its own, by an
        // event that the answer may come before: the keys wait for it.
        test::whenModalOpens([&](QWidget* reason) {
            EXPECT_TRUE(activeSoon(reason));
            keys({Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return});  // "Avbryt"
            if (reason->isVisible())  // the keys went astray: the test goes on all the same
                qobject_cast<frmAllergicExtendedInfo*>(reason)->cmdCancel->click();
        });
        hub->askReason({false, "ShowPat"}, [](const std::string&) {});
        test::whenModalOpens([&](QWidget* box) {
            EXPECT_TRUE(activeSoon(box));
            keys({Qt::Key_Return});
            boxClosed = !box->isVisible();
        });
        QtMessageBoxes().show("Fel uppstod: ", "Vistrel", Icon::None, Buttons::Ok);
        EXPECT_TRUE(boxClosed);
        EXPECT_TRUE(activeSoon(note));
        EXPECT_EQ(focused(), note->chkAllergic);
        keys({Qt::Key_Backtab, Qt::Key_Return});  // "OK"
        if (note && note->isVisible())
            note->cmdSave->click();  // the keys went astray: the test goes on all the same
    });
    press(*hub->showPatient().FlexGridCtl, 1, grid::medication::kTickCol);
    flush();
    EXPECT_TRUE(note.isNull());
    EXPECT_TRUE(activeSoon(&hub->mainWindow()));
    EXPECT_TRUE(hub->showPatient().isAncestorOf(focused()));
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
