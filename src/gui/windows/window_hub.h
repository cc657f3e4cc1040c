#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>

#include "core/app_context.h"
#include "core/heartbeat.h"
#include "core/settings_form.h"
#include "core/system_info.h"
#include "platform/browser.h"
#include "platform/pause.h"

class QMdiArea;
class QWidget;

namespace vistrel {

class MdiChild;
class ScreenDensity;
class frmAllergicExtendedInfo;
class frmAllergicHistory;
class frmExtendedInfo;
class frmMain;
class frmMedicalNote;
class frmPatInfo;
class frmShowPatient;
class frmSplash;
class mainApp;

// What the windows need from outside themselves, every one given by whoever
// runs them (the program's own are built in its main): the import of the
// incoming folder, the folder picker, the system-information tool, the
// screen's density.
struct GuiServices {
    std::function<bool()> readFolder;
    std::shared_ptr<FolderPicker> folderPicker;
    std::shared_ptr<SystemInfoTool> systemInfo;
    std::shared_ptr<ScreenDensity> density;
    // The web prescribing page's browser, and what happens while it loads.
    std::shared_ptr<Browser> browser;
    std::shared_ptr<Pause> pause;
};

// The notes window's own variables, kept for the run.
struct ExtendedInfoState {
    std::string pPnr;  // the patient shown
    // The user changed the general information or the note, and the
    // change has not been saved yet.
    bool GeneralInfoChanged = false;
    bool NoteChanged = false;
};

// The road of the reason dialog's last opening, as its caller chose it.
struct AllergicDialogState {
    bool Delete = false;  // opened to delete a note that carries a warning
    std::string From;     // "ShowPat" the medicine note window, "ExtInfo" the notes window
};

// Owns the single instance of every window and gives the windows each
// other. A window comes into being hidden at its first use, its load
// handler runs then; unloading destroys its widgets, and the next use
// builds them anew. What a window keeps for the whole run lives here,
// outside its widgets.
class WindowHub final : public PatientWindowSeam {
public:
    // Raises std::invalid_argument when a service is missing.
    WindowHub(AppContext& ctx, GuiServices services);
    ~WindowHub() override;
    WindowHub(const WindowHub&) = delete;
    WindowHub& operator=(const WindowHub&) = delete;

    AppContext& ctx() { return ctx_; }
    const GuiServices& services() const { return services_; }
    ScreenDensity& density() { return *services_.density; }

    // Loads and shows the login window. False when its load ended the
    // program (the settings file could not be made or read).
    bool start();
    frmSplash& login();
    void closeLogin();

    // The main window, made at first use; opened (shown, loaded) once,
    // after a successful login.
    mainApp& mainWindow();
    void openMainWindow();
    // Where the child windows live, and the owner of the dialogs.
    QMdiArea& mdiArea();
    QWidget* dialogOwner();

    // The windows, each made (hidden, loaded) at first use.
    frmMain& search();
    frmShowPatient& showPatient();
    frmPatInfo& patInfo();
    frmExtendedInfo& extendedInfo();
    frmMedicalNote& medicalNote();
    frmAllergicHistory& history();
    frmAllergicExtendedInfo& allergicExtendedInfo();
    // Whether a window exists now, without making it.
    bool showPatientExists() const { return !showPatient_.isNull(); }
    bool medicalNoteExists() const { return !medicalNote_.isNull(); }
    bool historyExists() const { return !history_.isNull(); }

    // What the notes window and the reason dialog keep between loads.
    ExtendedInfoState& extendedInfoState() { return extendedInfoState_; }
    AllergicDialogState& allergicDialogState() { return allergicDialogState_; }
    // Notes the road, then asks for the reason; `record` runs at "OK" while
    // the dialog is open. The reason, or nothing when cancelled.
    std::optional<std::string> askReason(const AllergicDialogState& road,
                                         const std::function<void(const std::string& reason)>& record);

    // Unloading: the widgets go, the next use makes them anew. Once no
    // window shows a patient, the patient's kept document is let go.
    void unloadShowPatient();
    void unloadPatInfo();
    void unloadMedicalNote();
    void unloadHistory();
    // The notes window saves a box the user changed first, as its loss of
    // focus would, whatever road unloads it.
    void unloadExtendedInfo();
    void unloadAllergicExtendedInfo();
    // A patient's document is kept for the windows that show the patient;
    // with none shown (also after a failed opening), it is let go.
    void letGoOfUnshownPatient();
    // Before the program ends: the notes window's changed boxes are saved.
    void saveTypedNotes();

    // The search window inside the main window, with the keyboard.
    void showSearchWindow();
    // Runs the steps of a move from window `from` to window `to` (none when
    // `to` was not shown yet); should a step fail, `to` is hidden and `from`
    // shown again before the error goes on: never leave the user without a
    // window.
    void keepAWindow(MdiChild& from, MdiChild* to, const std::function<void()>& steps);
    // The notes window hands patient pnr back: the patient window reloaded
    // and shown on its first row, the notes window gone.
    void closeNotesWindow(const std::string& pnr);

    // The web prescribing page for a patient with a file, for a person
    // without one, and the page's own login. While a hand-off waits for the
    // page the heartbeat does not import.
    void prescribeForPatient(const std::string& pnr);
    void openNewPrescription(const std::string& pnr);
    void openWebLogin(const std::string& pnr);  // never called by the program

    // The heartbeat's view of the patient window.
    bool isVisible() override;
    std::string shownPnr() override;
    void ReadPatientFolder(const std::string& pnr) override;

private:
    template <class W>
    W& touch(QPointer<W>& slot);
    template <class F>
    void handOff(F&& road);
    template <class W>
    void unloadPatientWindow(QPointer<W>& slot);
    void dropExtendedInfo();
    bool patientShown() const;

    AppContext& ctx_;
    GuiServices services_;
    QPointer<frmSplash> login_;
    QPointer<mainApp> main_;
    bool mainOpened_ = false;
    QPointer<frmMain> search_;
    QPointer<frmShowPatient> showPatient_;
    QPointer<frmPatInfo> patInfo_;
    QPointer<frmExtendedInfo> extendedInfo_;
    QPointer<frmMedicalNote> medicalNote_;
    QPointer<frmAllergicHistory> history_;
    QPointer<frmAllergicExtendedInfo> allergicExtendedInfo_;
    ExtendedInfoState extendedInfoState_;
    AllergicDialogState allergicDialogState_;
};

}  // namespace vistrel
