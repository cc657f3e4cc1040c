/*
 * Builds the main frame: a white MDI area for the child windows, the Arkiv and Hjälp menus with
 * Ctrl shortcuts, and a one-second timer that drives the heartbeat. An application-wide event
 * filter lets those menu shortcuts win over a focused text box. MDIForm_Load runs once after the
 * frame is shown: it starts the timer, shows the search window and closes the login window.
 * Closing goes through closeEvent, which asks the quit question, saves typed notes and then stops
 * the timer and ends the program. Menu commands run inside guarded, so an exception is reported
 * and the program goes on.
 */
#include "gui/windows/main_app.h"

#include <exception>

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include "core/reports.h"
#include "gui/windows/window_hub.h"
#include "gui/windows/frm_about.h"
#include "gui/windows/frm_settings.h"
#include "gui/look/twips.h"

namespace vistrel {

namespace {
// The client area's size, converted from design units to pixels.
constexpr int kClientWidth = px(11880);
constexpr int kClientHeight = px(8460);
}  // namespace

mainApp::mainApp(WindowHub& hub, QWidget* parent)
    : QMainWindow(parent),
      hub_(hub),
      ctx_(hub.ctx()),
      heartbeat_(ctx_, hub.services().readFolder, [&hub]() -> PatientWindowSeam* { return &hub; }) {

    setWindowTitle(QString::fromUtf8(kAppTitle));
    setWindowIcon(QIcon(QStringLiteral(":/vistrel.png")));
    // No maximise box: the frame keeps the size it was made for.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    mdi_ = new QMdiArea(this);
    mdi_->setBackground(QBrush(Qt::white));
    setCentralWidget(mdi_);

    File = menuBar()->addMenu(QStringLiteral("&Arkiv"));
    Settings = File->addAction(QStringLiteral("&Inställningar"));
    Settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    space = File->addSeparator();
    Exit = File->addAction(QStringLiteral("&Avsluta"));
    Exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    Help = menuBar()->addMenu(QStringLiteral("&Hjälp"));
    About = Help->addAction(QStringLiteral("&Om Vistrel"));
    About->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(Settings, &QAction::triggered, this, [this] { Settings_Click(); });
    connect(Exit, &QAction::triggered, this, [this] { Exit_Click(); });
    connect(About, &QAction::triggered, this, [this] { About_Click(); });
    // The filter is on the whole application because a shortcut override goes to the focused
    // widget, which may lie deep inside a child window; the destructor removes it.
    qApp->installEventFilter(this);

    // The timer is made here but starts only in MDIForm_Load.
    Timer1 = new QTimer(this);
    connect(Timer1, &QTimer::timeout, this, [this] { heartbeat_.Timer1_Timer(); });

    // The client area below the menu bar has the old frame's size.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

mainApp::~mainApp() {
    qApp->removeEventFilter(this);
}

// A focused text box would claim Ctrl+A and the like for itself; the menu
// shortcuts come first, so their override is not passed on.
bool mainApp::eventFilter(QObject* watched, QEvent* event) {
    // Only shortcut overrides aimed at widgets inside this frame are looked at; every other event
    // passes on unchanged.
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!isAncestorOf(widget))
        return false;
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (const QAction* action : {Settings, Exit, About}) {
        // Ignoring the override and stopping the event keeps the widget from claiming the key, so
        // the matching enabled action's shortcut fires; a disabled action claims nothing.
        if (action->isEnabled() && action->shortcut() == pressed) {
            event->ignore();
            return true;
        }
    }
    return false;
}

void mainApp::MDIForm_Load() {
    // A second call does nothing, so the heartbeat timer is never started twice.
    if (loaded_)
        return;
    loaded_ = true;
    // The search window is up before the login window closes, so a window is always on screen.
    guarded([this] {
        Timer1->setInterval(1000);
        Timer1->start();
        hub_.showSearchWindow();
        hub_.closeLogin();
    });
}

void mainApp::About_Click() {
    guarded([this] {
        // The dialog is modal and lives on the stack, so it is destroyed when exec returns.
        frmAbout box(ctx_, *hub_.services().systemInfo, this);
        box.exec();
    });
}

void mainApp::Settings_Click() {
    guarded([this] {
        frmSettings dialog(ctx_, *hub_.services().folderPicker, this);
        dialog.exec();
    });
}

void mainApp::Exit_Click() {
    // Goes through closeEvent, so the quit question is still asked.
    close();
}

void mainApp::MDIForm_QueryUnload(bool& cancel) {
    const Answer answer = ctx_.message("Vill du verkligen avsluta Vistrel?", Icon::Exclamation,
                                       Buttons::YesNo);
    // Any answer other than Yes keeps the program open.
    cancel = answer != Answer::Yes;
}

void mainApp::MDIForm_Unload() {
    Timer1->stop();
    ctx_.programEnd.end();
}

void mainApp::closeEvent(QCloseEvent* event) {
    // If the question throws, guarded reports the error and cancel stays true, so the frame does
    // not close.
    bool cancel = true;  // a failed question keeps the program open
    guarded([&] { MDIForm_QueryUnload(cancel); });
    if (cancel) {
        event->ignore();
        return;
    }
    // Text typed into the notes window and not yet saved goes to its file.
    hub_.saveTypedNotes();
    event->accept();
    MDIForm_Unload();
}

void mainApp::guarded(const std::function<void()>& action) {
    handled(ctx_, ReportForm::Support, action);
}

}  // namespace vistrel
