/*
 * Shows a patient's medicine notes inside the MDI area. It has a grid of medicines, a panel for
 * the current row's note with its hypersensitivity box and its history and delete buttons, and a
 * general-information box. ShowPatientFile fills the grid from a parsed patient file, and each
 * selection change reads the current row's note panel from the file again. Edits only raise flags;
 * saving happens when a box loses focus, or through leaveEditBoxes before any grid, button or
 * checkbox action. The PNR and the changed flags live in state kept by the hub, not in this
 * window's widgets.
 */
#include "gui/windows/frm_extended_info.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "core/patient_file.h"
#include "core/patient_files.h"
#include "core/reports.h"
#include "gui/widgets/flex_grid_view.h"
#include "gui/windows/frm_allergic_extended_info.h"
#include "gui/windows/frm_allergic_history.h"
#include "gui/look/fonts_and_controls.h"
#include "gui/adapters/screen_density.h"
#include "gui/widgets/text_box.h"
#include "gui/look/twips.h"
#include "gui/windows/window_hub.h"
#include "gui/windows/window_keys.h"
#include "records/grid_rules.h"
#include "records/medicine_grids.h"
#include "platform/text.h"
#include "records/notes.h"

namespace vistrel {

namespace col = grid::notes;

namespace {

// The child's inner size, in the same units that place uses; the background image below covers
// nearly all of it.
constexpr int kInnerWidth = 11910;
constexpr int kInnerHeight = 8250;

QLabel* whiteLabel(QWidget* parent, const QString& text) {
    QLabel* l = plainLabel(parent, text);
    paintBackground(l, Qt::white);
    return l;
}

}  // namespace

// state_ is a reference into the hub, so the PNR and the changed flags outlast a rebuild of this
// window's widgets.
frmExtendedInfo::frmExtendedInfo(WindowHub& hub)
    : MdiChild(hub.mdiArea(), kInnerWidth, kInnerHeight),
      FlexGrid(grid::NewNotesGrid()),
      ImageList1(grid::NotesImages()),
      hub_(hub),
      state_(hub.extendedInfoState()) {
    setWindowTitle(QStringLiteral("Vistrel"));
    setFont(msSansSerif(8.25));

    Image1 = new QLabel(this);
    Image1->setPixmap(QPixmap(QStringLiteral(":/notes_bg.png")));
    place(Image1, 0, 0, 11910, 8220);

    // The note panel.
    Frame2 = new QGroupBox(this);
    paintBackground(Frame2, Qt::white);
    place(Frame2, 180, 120, 11550, 4980);
    Text2 = new TextBox(Frame2);
    place(Text2, 150, 330, 11250, 1230);
    Label4 = whiteLabel(Frame2, QStringLiteral("Senast ändrad av:"));
    Label4->adjustSize();
    place(Label4, 150, 1740);
    txtNoteChanged = whiteLabel(Frame2, QString());
    // Label4 was sized first so that its width is known: the value label starts 90 to its right,
    // at the same top and height.
    place(txtNoteChanged, twips(Label4->x()) + twips(Label4->width()) + 90, 1740, 4500, twips(Label4->height()));
    chkAllergic = new QCheckBox(Frame2);
    place(chkAllergic, 6300, 1710, 240, 270);
    Label1 = whiteLabel(Frame2, QStringLiteral("Överkänslighet"));
    Label1->adjustSize();
    // The caption is a separate label beside the checkbox; 6570 is 30 past the box's right edge
    // (6300 + 240).
    place(Label1, 6570, 1740);
    cmdAllergicHistory = plainButton(Frame2, QStringLiteral("Historik"));
    place(cmdAllergicHistory, 8400, 1650, 1440, 390);
    cmdDeleteNote = plainButton(Frame2, QStringLiteral("Ta bort"));
    place(cmdDeleteNote, 9960, 1650, 1440, 390);
    FlexGridCtl = new FlexGridView(FlexGrid, Frame2);
    FlexGridCtl->setFont(verdana(8.25));
    // The header and ten rows without a scroll bar.
    place(FlexGridCtl, 150, 2130, 11250, 2700);

    // The general information.
    Frame1 = new QGroupBox(this);
    paintBackground(Frame1, Qt::white);
    place(Frame1, 180, 5190, 11550, 1920);
    txtNoteSaved = whiteLabel(Frame1, QString());
    // Text1 is created afterwards at the same spot, so it lies over this label.
    place(txtNoteSaved, 150, 330);
    Text1 = new TextBox(Frame1);
    place(Text1, 150, 330, 11250, 1110);
    Label2 = whiteLabel(Frame1, QStringLiteral("Senast ändrad av:"));
    Label2->adjustSize();
    place(Label2, 150, 1560);
    Label3 = whiteLabel(Frame1, QString());
    place(Label3, twips(Label2->x()) + twips(Label2->width()) + 90, 1560, 7500, twips(Label2->height()));

    cmdClose = plainButton(this, QStringLiteral("Återgå"));
    place(cmdClose, 10230, 7200, 1500, 420);

    Label18 = transparentLabel(this, QStringLiteral("Inloggad som: "));
    txtLoggedIn = transparentLabel(this, QString());
    for (QLabel* l : {Label18, txtLoggedIn})
        l->setFont(verdana(8.25));

    declareKeys(*this,
                {.focusOrder = {Text2, Text1, cmdClose, chkAllergic, cmdDeleteNote, cmdAllergicHistory, FlexGridCtl}});

    // Only user edits raise the flags; the program's own fills go through setNoteText and
    // setGeneralInfoText, which clear them.
    Text1->onUserChange = [this] { Text1_Change(); };
    Text2->onUserChange = [this] { Text2_Change(); };
    Text1->onLostFocus = [this] { Text1_LostFocus(); };
    Text2->onLostFocus = [this] { Text2_LostFocus(); };
    FlexGridCtl->onSelChange = [this] {
        // Pending edits are saved first, while noteId_ still names the note they belong to.
        leaveEditBoxes();
        reported([this] { FlexGrid_SelChange(); });
    };
    FlexGridCtl->onMouseDown = [this](int button, int shift, int x, int y) {
        reported([&] { FlexGrid_MouseDown(button, shift, x, y); });
    };
    connect(chkAllergic, &QCheckBox::clicked, this, [this] { chkAllergic_Click(); });
    connect(cmdAllergicHistory, &QPushButton::clicked, this, [this] { cmdAllergicHistory_Click(); });
    connect(cmdDeleteNote, &QPushButton::clicked, this, [this] { cmdDeleteNote_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
}

frmExtendedInfo::~frmExtendedInfo() = default;

void frmExtendedInfo::Form_Load() {
    reported([this] {
        setTopLeft(0, 0);
        txtLoggedIn->setText(qs(hub_.ctx().login.gSignature));
        placeLabels();
        // At another screen density the image is moved down so its bottom meets the window's
        // bottom: y = twips(height()) - twips(pixmap height).
        if (hub_.density().twipsPerPixelX() != kTwipsPerPixel)
            place(Image1, 0, twips(height()) - twips(Image1->pixmap().height()));
    });
}

void frmExtendedInfo::placeLabels() {
    // Both labels are sized first because their placement uses their widths. The value is
    // right-aligned 210 from the edge and the caption sits directly left of it; for example, a
    // width of 11910 and a value width of 1500 put the value at 10200 and end the caption there.
    Label18->adjustSize();
    txtLoggedIn->adjustSize();
    const int y = 7860;
    place(txtLoggedIn, twips(width()) - 210 - twips(txtLoggedIn->width()), y);
    place(Label18, twips(txtLoggedIn->x()) - twips(Label18->width()), y);
}

const std::string& frmExtendedInfo::pPnr() const {
    return state_.pPnr;
}

void frmExtendedInfo::setPPnr(const std::string& pnr) {
    state_.pPnr = pnr;
}

bool frmExtendedInfo::reported(const std::function<void()>& body) {
    // Returns what handled returns; failures are reported in the NumberDescription form.
    return handled(hub_.ctx(), ReportForm::NumberDescription, body);
}

// ---- Loading ----

void frmExtendedInfo::ReadPatientFolder(const std::string& pnr) {
    // The PNR is stored first so that later saves and reloads target this patient, even if the
    // load below throws.
    state_.pPnr = pnr;
    ShowPatientFile(*patient::PatientFiles(hub_.ctx()).load(pnr, patient::IfMissing::PatientFileMissing));
}

void frmExtendedInfo::ShowPatientFile(const xml::Document& doc) {
    // The batch object spans the whole function, grouping all the grid changes made below.
    grid::UpdateBatch batch(FlexGrid);
    CreateFlexGridStructure();
    // Reloads made from this window, with the patient window hidden, leave
    // the general information as the user sees it.
    if (hub_.showPatientExists() && hub_.isVisible()) {
        Frame1->setTitle(qs("Övrig information om " + isolated(patient::PatientField(doc, "FirstGivenName").text()) +
                            " " + isolated(patient::PatientField(doc, "FamilyName").text())));
        setGeneralInfoText(records::LinesForBox(patient::PatientField(doc, "GeneralInfo").text()));
    }
    // The changed-by line is refreshed on every load, even when the general text is left as it is.
    Label3->setText(qs(records::ChangedBy(patient::PatientField(doc, "GeneralInfoBy").text(),
                                          patient::PatientField(doc, "GeneralInfoTimestamp").text())));
    grid::FillNotesRows(FlexGrid, doc, ImageList1);
}

void frmExtendedInfo::CreateFlexGridStructure() {
    grid::ResetNotesGrid(hub_.ctx(), FlexGrid);
}

// ---- The note panel ----

void frmExtendedInfo::FlexGrid_SelChange() {
    // Read from the file on disk, parsed anew only when it changed.
    const patient::SharedDocument doc = patient::PatientFiles(hub_.ctx()).load(state_.pPnr);
    // Text() reads the current cell, so the column is set first in order to read the medicine
    // name.
    FlexGrid.setCol(col::kMedicineCol);
    // Every caller puts a data row current first; the header row has no note.
    if (FlexGrid.Row() == 0)
        return;
    const std::string medicine = FlexGrid.Text();
    if (medicine.empty()) {
        showEmptyPanel();
        return;
    }
    Text2->setEnabled(true);
    chkAllergic->show();
    cmdDeleteNote->show();
    chkAllergic->setEnabled(true);
    // noteId_ keeps the row's ID so that a later SaveNote writes to this note.
    const std::string id = FlexGrid.TextMatrix(FlexGrid.Row(), col::kIdCol);
    const records::NotePanel panel = records::ReadNotePanel(*doc, id, medicine);
    noteId_ = id;
    Frame2->setTitle(qs(panel.caption));
    setNoteText(panel.note);
    cmdAllergicHistory->setVisible(panel.historyButton);
    chkAllergic->setChecked(panel.allergic);
    txtNoteChanged->setText(qs(panel.changed));
    // Highlights the current row again and scrolls it into view.
    SelectFlexGridRow(FlexGrid, FlexGrid.Row());
}

void frmExtendedInfo::showEmptyPanel() {
    Frame2->setTitle(QString());
    // setNoteText also clears NoteChanged, so leaving the disabled box does not save the emptied
    // text.
    setNoteText("");
    chkAllergic->setChecked(false);
    noteId_.clear();
    txtNoteChanged->clear();
    Text2->setEnabled(false);
    chkAllergic->hide();
    cmdDeleteNote->hide();
    chkAllergic->setEnabled(false);
    cmdAllergicHistory->hide();
}

void frmExtendedInfo::SelectFlexGridRow(grid::FlexGrid& aFlexGrid, std::int32_t aRow) {
    grid::SelectFlexGridRow(aFlexGrid, aRow);
    // Only this window's own grid is drawn by FlexGridCtl, so only that grid is scrolled.
    if (&aFlexGrid == &FlexGrid)
        FlexGridCtl->scrollToCurrent();
}

void frmExtendedInfo::SelectFlexGridID(const std::string& ID, const std::string& RegNr) {
    // When no row matches, the grid and the panel stay as they were.
    if (!grid::FindFlexGridID(FlexGrid, ID, col::kIdCol, RegNr, col::kRegNrCol))
        return;
    FlexGrid_SelChange();
    grid::HighlightCurrentRow(FlexGrid);
    FlexGridCtl->scrollToCurrent();
}

// ---- Ways out ----

void frmExtendedInfo::FlexGrid_MouseDown(int, int, int, int) {
    // Only a click on a data row of the history column counts; row 0 is the header.
    if (FlexGrid.MouseCol() != col::kHistoryCol || FlexGrid.MouseRow() < 1)
        return;
    FlexGrid.setCol(col::kHistoryCol);
    // The cell must show the history image; a row without one does nothing.
    if (!grid::CellShows(FlexGrid, ImageList1, col::kHistory))
        return;
    historyOfCurrentRow().ShowModeless();
}

void frmExtendedInfo::cmdAllergicHistory_Click() {
    leaveEditBoxes();
    reported([this] { historyOfCurrentRow().ShowModal(); });
}

frmAllergicHistory& frmExtendedInfo::historyOfCurrentRow() {
    const int row = FlexGrid.Row();
    const std::string regNr = FlexGrid.TextMatrix(row, col::kRegNrCol);
    const std::string medicine = FlexGrid.TextMatrix(row, col::kMedicineCol);
    SelectFlexGridRow(FlexGrid, row);
    // The history window is the hub's single instance, refilled here for the current row's RegNr
    // and medicine.
    frmAllergicHistory& history = hub_.history();
    history.listHistory(state_.pPnr, regNr, medicine);
    return history;
}

void frmExtendedInfo::cmdClose_Click() {
    leaveEditBoxes();
    reported([this] {
        hub_.closeNotesWindow(state_.pPnr);
    });
}

// ---- Editing ----

void frmExtendedInfo::setNoteText(const std::string& text) {
    Text2->setTextByProgram(text);
    // Program fills clear both flags, so the new text is never saved as an edit.
    state_.NoteChanged = false;
    text2Edited_ = false;
}

void frmExtendedInfo::setGeneralInfoText(const std::string& text) {
    Text1->setTextByProgram(text);
    state_.GeneralInfoChanged = false;
    text1Edited_ = false;
}

void frmExtendedInfo::Text1_Change() {
    state_.GeneralInfoChanged = true;
    text1Edited_ = true;
}

void frmExtendedInfo::Text2_Change() {
    state_.NoteChanged = true;
    text2Edited_ = true;
}

void frmExtendedInfo::Text1_LostFocus() {
    // The edited flag drops first; the changed flag stays set if the save throws, so the next
    // focus loss tries again.
    text1Edited_ = false;
    if (state_.GeneralInfoChanged)
        reported([this] { SaveGeneralInfo(); });
}

void frmExtendedInfo::Text2_LostFocus() {
    text2Edited_ = false;
    if (state_.NoteChanged)
        reported([this] { SaveNote(); });
}

void frmExtendedInfo::leaveEditBoxes() {
    // Runs the focus-loss handler only for a box edited since its last one, so an action never
    // works on unsaved text.
    if (text1Edited_)
        Text1_LostFocus();
    if (text2Edited_)
        Text2_LostFocus();
}

void frmExtendedInfo::SaveGeneralInfo() {
    AppContext& ctx = hub_.ctx();
    const patient::AuditStamp stamp =
        records::SaveGeneralInfo(ctx, state_.pPnr, Text1->text());
    state_.GeneralInfoChanged = false;
    // Label3 shows the stamp that the save returned, not one re-read from the file.
    Label3->setText(qs(records::ChangedBy(stamp.by, stamp.time)));
}

void frmExtendedInfo::SaveNote() {
    AppContext& ctx = hub_.ctx();
    const patient::AuditStamp stamp =
        records::SaveNote(ctx, state_.pPnr, noteId_, Text2->text());
    state_.NoteChanged = false;
    txtNoteChanged->setText(qs(records::ChangedBy(stamp.by, stamp.time)));
}

void frmExtendedInfo::cmdDeleteNote_Click() {
    leaveEditBoxes();
    reported([this] {
        // AskToDeleteNote deletes an unwarned note itself and returns true only for a warned note
        // after Yes.
        if (!AskToDeleteNote(hub_.ctx(), chkAllergic->isChecked(), [this] { deleteNote(); }))
            return;
        // The deletion runs before the dialog closes and reports its own errors.
        hub_.askReason({true, "ExtInfo"}, [this](const std::string& reason) {
            // Unchecked first because SaveAllergicHistory records the box's checked state as the
            // new status.
            chkAllergic->setChecked(false);
            // Emptied as the program's own change: should the steps below
            // fail, leaving the box must not store an empty note.
            setNoteText("");
            FlexGrid.setCol(col::kIdCol);
            // The ID is read before SaveAllergicHistory reloads the grid, and it is passed on so
            // that deleteNote removes only that note.
            const std::string id = FlexGrid.Text();
            SaveAllergicHistory(reason);
            deleteNote(id);
        });
    });
}

void frmExtendedInfo::deleteNote(const std::string& onlyId) {
    reported([&] {
        // An empty onlyId, which comes from the unwarned path, deletes whatever note is current.
        FlexGrid.setCol(col::kIdCol);
        const std::string id = FlexGrid.Text();
        // The medicine left the list with its warning: the row left current
        // is empty or another medicine's, whose note must stay.
        if (id.empty() || (!onlyId.empty() && id != onlyId)) {
            showEmptyPanel();
            return;
        }
        records::DeleteNote(hub_.ctx(), state_.pPnr, id);
        // The hub's patient view is refreshed before this window reloads its own grid.
        hub_.ReadPatientFolder(state_.pPnr);
        ReadPatientFolder(state_.pPnr);
        // Afterwards row 1 becomes current, and the panel shows its note, or the empty panel when
        // that row has no medicine.
        FlexGrid.setRow(1);
        FlexGrid_SelChange();
    });
}

// ---- The status change ----

void frmExtendedInfo::chkAllergic_Click() {
    leaveEditBoxes();
    reported([this] {
        // The click has already flipped the box, and the recorder stores that new state; a
        // cancelled dialog gives no reason, so the flip is undone.
        const auto reason = hub_.askReason(
            {false, "ExtInfo"}, [this](const std::string& typed) { SaveAllergicHistory(typed); });
        if (!reason)
            chkAllergic->setChecked(!chkAllergic->isChecked());  // the click is undone
    });
}

void frmExtendedInfo::SaveAllergicHistory(const std::string& reason) {
    AppContext& ctx = hub_.ctx();
    FlexGrid.setCol(col::kIdCol);
    // Read before the reload so that the same note can be found and made current again afterwards.
    const std::string id = FlexGrid.Text();
    records::SaveAllergicHistory(ctx, state_.pPnr, id, {chkAllergic->isChecked(), reason},
                                 records::StatusWindow::Notes);
    ReadPatientFolder(state_.pPnr);
    SelectFlexGridID(id, "");
}

}  // namespace vistrel
