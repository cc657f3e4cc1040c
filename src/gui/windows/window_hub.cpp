/*
 * Creates and owns every window of the program. The login and main windows are made on first use,
 * and the child windows are held in QPointer slots that touch fills on demand, building each
 * window and running its Form_Load. Unloading a window hides it, clears its slot and deletes it
 * later; after a patient window goes, the patient document and its memory are released once no
 * window shows a patient. The hub also runs the prescribing hand-offs with the heartbeat kept
 * quiet, asks the allergy reason question and restores windows when a step throws.
 */
#include "gui/windows/window_hub.h"

#include <QMdiArea>
#include <QLineEdit>
#include <QMdiSubWindow>

#include <stdexcept>

#include "gui/windows/frm_allergic_extended_info.h"
#include "gui/windows/frm_allergic_history.h"
#include "gui/windows/frm_extended_info.h"
#include "gui/windows/frm_main.h"
#include "gui/windows/frm_medical_note.h"
#include "gui/windows/frm_pat_info.h"
#include "gui/windows/frm_show_patient.h"
#include "gui/windows/frm_splash.h"
#include "gui/windows/main_app.h"
#include "platform/memory.h"
#include "records/prescribing.h"

namespace vistrel {

namespace {

// The widgets go once control is back in the event loop, so a window may
// unload itself from its own handler; it disappears at once.
void unloadWidget(QWidget* w) {
    // Null does nothing; for an MDI child the sub-window is removed, so its frame goes along with
    // it.
    if (!w)
        return;
    if (auto* child = qobject_cast<MdiChild*>(w))
        w = child->subWindow();
    w->hide();
    w->deleteLater();
}

template <class W>
void unloadSlot(QPointer<W>& slot) {
    // The slot is emptied first, so a touch before deleteLater runs builds a fresh window.
    W* w = slot.data();
    slot.clear();
    unloadWidget(w);
}

}  // namespace

WindowHub::WindowHub(AppContext& ctx, GuiServices services)
    : ctx_(ctx), services_(std::move(services)) {
    // All six services are required; a missing one makes the constructor throw.
    if (!services_.readFolder || !services_.folderPicker || !services_.systemInfo || !services_.density ||
        !services_.browser || !services_.pause)
        throw std::invalid_argument("WindowHub: every service must be given");
}

WindowHub::~WindowHub() {
    // Each QPointer is null if its window is already gone, and deleting null does nothing.
    for (QWidget* w :
         std::initializer_list<QWidget*>{allergicExtendedInfo_, history_, medicalNote_, patInfo_})
        delete w;
    delete main_.data();  // the child windows with it
    delete login_.data();
}

template <class W>
W& WindowHub::touch(QPointer<W>& slot) {
    // The first access builds the window and runs its Form_Load once; later accesses return the
    // same window.
    if (!slot) {
        slot = new W(*this);
        slot->Form_Load();
    }
    return *slot;
}

bool WindowHub::start() {
    frmSplash& window = login();
    window.Form_Load();
    // Form_Load may end the program while reading settings; in that case the window is never shown
    // and start returns false.
    if (ctx_.programEnd.ended())
        return false;
    window.show();
    return true;
}

frmSplash& WindowHub::login() {
    if (!login_)
        login_ = new frmSplash(ctx_, [this] { openMainWindow(); });
    return *login_;
}

void WindowHub::closeLogin() {
    if (login_)
        login_->close();
}

mainApp& WindowHub::mainWindow() {
    if (!main_)
        main_ = new mainApp(*this);
    return *main_;
}

void WindowHub::openMainWindow() {
    // This is checked here as well as in the login window's own flag, so the main window opens
    // only once.
    if (mainOpened_)
        return;
    mainOpened_ = true;
    mainApp& window = mainWindow();
    window.show();
    // The login window had the keyboard; the main window takes it over.
    window.raise();
    window.activateWindow();
    // MDIForm_Load runs after show because it closes the login window, which must not happen
    // before another window is on screen.
    window.MDIForm_Load();
}

// This creates the main window if needed, since child windows are built inside its MDI area.
QMdiArea& WindowHub::mdiArea() {
    return *mainWindow().mdiArea();
}

QWidget* WindowHub::dialogOwner() {
    return &mainWindow();
}

frmMain& WindowHub::search() { return touch(search_); }
frmShowPatient& WindowHub::showPatient() { return touch(showPatient_); }
frmPatInfo& WindowHub::patInfo() { return touch(patInfo_); }
frmExtendedInfo& WindowHub::extendedInfo() { return touch(extendedInfo_); }
frmMedicalNote& WindowHub::medicalNote() { return touch(medicalNote_); }
frmAllergicHistory& WindowHub::history() { return touch(history_); }
frmAllergicExtendedInfo& WindowHub::allergicExtendedInfo() { return touch(allergicExtendedInfo_); }

template <class W>
void WindowHub::unloadPatientWindow(QPointer<W>& slot) {
    unloadSlot(slot);
    letGoOfUnshownPatient();
}

void WindowHub::unloadShowPatient() { unloadPatientWindow(showPatient_); }
void WindowHub::unloadPatInfo() { unloadPatientWindow(patInfo_); }
void WindowHub::unloadMedicalNote() { unloadPatientWindow(medicalNote_); }
void WindowHub::unloadHistory() { unloadPatientWindow(history_); }
void WindowHub::unloadExtendedInfo() {
    dropExtendedInfo();
    letGoOfUnshownPatient();
}
// Not counted as a patient window, so unloading it never releases the patient document.
void WindowHub::unloadAllergicExtendedInfo() { unloadSlot(allergicExtendedInfo_); }

void WindowHub::dropExtendedInfo() {
    saveTypedNotes();
    unloadSlot(extendedInfo_);
}

bool WindowHub::patientShown() const {
    // The patient and extended-info windows are asked through Visible, which checks their
    // sub-window; the others are checked as plain widgets.
    auto shown = [](const QWidget* w) { return w && !w->isHidden(); };
    return (showPatient_ && showPatient_->Visible()) || (extendedInfo_ && extendedInfo_->Visible()) ||
           shown(medicalNote_) || shown(patInfo_) || shown(history_);
}

void WindowHub::letGoOfUnshownPatient() {
    if (patientShown())
        return;
    // A long list takes hundreds of megabytes: the document goes, and so
    // does the memory it held, but for what an ordinary patient needs.
    ctx_.patientFiles.letGo();
    releaseFreedMemory();
}

void WindowHub::saveTypedNotes() {
    if (extendedInfo_)
        extendedInfo_->leaveEditBoxes();
}

std::optional<std::string> WindowHub::askReason(const AllergicDialogState& road,
                                                const std::function<void(const std::string&)>& record) {
    // The state is stored before the dialog is made and shown, so its Form_Load and ShowModal can
    // read it.
    allergicDialogState_ = road;
    return allergicExtendedInfo().ShowModal(record);
}

void WindowHub::showSearchWindow() {
    frmMain& window = search();
    window.Show();
    window.txtSearch->setFocus();
}

// If a step throws, the target window is hidden and the source shown again before the error goes
// on, so a window is still visible.
void WindowHub::keepAWindow(MdiChild& from, MdiChild* to, const std::function<void()>& steps) {
    try {
        steps();
    } catch (...) {
        if (to)
            to->Hide();
        from.Show();
        throw;
    }
}

void WindowHub::closeNotesWindow(const std::string& pnr) {
    frmShowPatient& patient = showPatient();
    // The folder is read before the extended-info window drops, and the selection change after
    // selecting row 1 fills in that row's details.
    patient.ReadPatientFolder(pnr);
    // The patient window shows the patient again at once: its document stays.
    dropExtendedInfo();
    patient.Show();
    patient.SelectFlexGridRow(patient.FlexGrid, 1);
    patient.FlexGrid_SelChange();
}

template <class F>
void WindowHub::handOff(F&& road) {
    // The heartbeat stays quiet for the whole hand-off; Resume's destructor wakes it even when the
    // step throws. Before the main window exists there is no heartbeat to quiet.
    records::Prescribing p{ctx_, *services_.browser, *services_.pause};
    Heartbeat* heartbeat = main_ ? &main_->heartbeat() : nullptr;
    if (heartbeat)
        heartbeat->setQuiet(true);
    struct Resume {
        Heartbeat* h;
        ~Resume() {
            if (h)
                h->setQuiet(false);
        }
    } resume{heartbeat};
    road(p);
}

void WindowHub::prescribeForPatient(const std::string& pnr) {
    handOff([&](records::Prescribing& p) { records::PrescribeForPatient(p, pnr); });
}

void WindowHub::openNewPrescription(const std::string& pnr) {
    handOff([&](records::Prescribing& p) { records::OpenNewPrescription(p, pnr); });
}

void WindowHub::openWebLogin(const std::string& pnr) {
    handOff([&](records::Prescribing& p) { records::OpenWebLogin(p, pnr); });
}

// Asking builds the patient window if it does not exist yet.
bool WindowHub::isVisible() {
    return showPatient().Visible();
}

std::string WindowHub::shownPnr() {
    return showPatient().shownPnr();
}

void WindowHub::ReadPatientFolder(const std::string& pnr) {
    showPatient().ReadPatientFolder(pnr);
}

}  // namespace vistrel
