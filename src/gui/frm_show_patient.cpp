/*
 * Shows one patient's file in a child window of the main window: the name line, a medication grid,
 * and a white frame with the details of the grid's current medicine. ReadPatientFolder loads the
 * file through PatientFiles and ShowPatientFile rebuilds the grid from it. FlexGrid_SelChange
 * reloads the file and fills the frame for the current row, so a caller must make a data row
 * current first. Clicks in the grid and on the buttons take a medicine in or out, or open the
 * note, notes, history, patient-info or search windows through the shared WindowHub. Errors go to
 * the hub's context through handled, patientWindowHandled or report.
 */
#include "gui/frm_show_patient.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include "core/errors.h"
#include "core/patient_file.h"
#include "core/patient_files.h"
#include "core/reports.h"
#include "gui/flex_grid_view.h"
#include "gui/frm_allergic_history.h"
#include "gui/frm_extended_info.h"
#include "gui/frm_main.h"
#include "gui/frm_medical_note.h"
#include "gui/frm_pat_info.h"
#include "gui/look.h"
#include "gui/screen_density.h"
#include "gui/twips.h"
#include "gui/window_hub.h"
#include "platform/error.h"
#include "platform/text.h"
#include "records/grid_rules.h"
#include "records/medicine_grids.h"
#include "records/notes.h"

namespace vistrel {

namespace col = grid::medication;

namespace {

// The window's fixed inner size in twips; px turns 11970 by 8280 into 798 by 552 pixels, just
// around the 794 by 548 background picture.
constexpr int kInnerWidth = 11970;
constexpr int kInnerHeight = 8280;

// A label in the parent's font made bold, used for the frame's captions such as "Insatt av:".
QLabel* boldLabel(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// The element of a product entry; 91 when the entry or the element is missing.
xml::Node child(const xml::Node& product, const char* name) {
    // Both checks raise the same platform error, so a missing product and a product without the
    // element look alike to the caller.
    if (!product)
        raisePlatform(err::kObjectNotSet);
    const xml::Node n = product.selectSingle(name);
    if (!n)
        raisePlatform(err::kObjectNotSet);
    return n;
}

}  // namespace

frmShowPatient::frmShowPatient(WindowHub& hub)
    : MdiChild(hub.mdiArea(), kInnerWidth, kInnerHeight),
      FlexGrid(grid::NewMedicationGrid()),
      ImageList1(grid::MedicationImages()),
      hub_(hub) {
    // Every position and size below is in pixels, not twips; only the base class size is given in
    // twips.
    setWindowTitle(QStringLiteral("Visa Patient"));
    setFont(verdana(8.25));

    Image2 = new QLabel(this);
    Image2->setPixmap(QPixmap(QStringLiteral(":/patient_bg_small.png")));
    Image2->setGeometry(0, 0, 794, 548);
    Image3 = new QLabel(this);
    Image3->setPixmap(QPixmap(QStringLiteral(":/patient_bg_large.png")));
    // The larger background stays hidden until Form_Load finds a screen density other than 15
    // twips per pixel.
    Image3->setGeometry(0, 0, 990, 690);
    Image3->hide();

    Label1 = transparentLabel(this, QStringLiteral("Patient:"));
    Label1->setGeometry(22, 26, 60, 18);
    txtPnr = transparentLabel(this, QStringLiteral("txtPnr"));
    txtPnr->move(84, 26);
    txtFName = transparentLabel(this, QStringLiteral("txtFName"));
    for (QLabel* l : {txtPnr, txtFName}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    cmdPatInfo = plainButton(this, QStringLiteral("Mer info"));
    cmdPatInfo->setGeometry(664, 22, 108, 26);

    Frame1 = new QGroupBox(this);
    paintBackground(Frame1, Qt::white);
    Frame1->setGeometry(20, 54, 630, 98);
    Label9 = boldLabel(Frame1, QStringLiteral("Insatt av:"));
    Label9->setGeometry(10, 20, 80, 18);
    Label12 = new QLabel(Frame1);
    Label12->setGeometry(92, 20, 230, 18);
    Label15 = boldLabel(Frame1, QStringLiteral("Tidpunkt:"));
    Label15->setGeometry(330, 20, 76, 18);
    Label16 = new QLabel(Frame1);
    Label16->setGeometry(408, 20, 210, 18);
    Label10 = boldLabel(Frame1, QStringLiteral("Utsatt av:"));
    Label10->setGeometry(10, 42, 80, 18);
    Label13 = new QLabel(Frame1);
    Label13->setGeometry(92, 42, 230, 18);
    Label14 = boldLabel(Frame1, QStringLiteral("Tidpunkt:"));
    Label14->setGeometry(330, 42, 76, 18);
    Label17 = new QLabel(Frame1);
    Label17->setGeometry(408, 42, 210, 18);
    Image1 = new QLabel(Frame1);
    Image1->setPixmap(QPixmap(QStringLiteral(":/warning_small.png")));
    Image1->setGeometry(10, 70, 16, 14);
    Label11 = new QLabel(QStringLiteral("Läkemedlet har notering om läkemedelsöverkänslighet"), Frame1);
    Label11->setGeometry(32, 68, 420, 18);
    QPalette red = Label11->palette();
    red.setColor(QPalette::WindowText, QColor(192, 0, 0));
    Label11->setPalette(red);
    // The warning line and its icon start hidden; FlexGrid_SelChange shows them for a medicine
    // whose Allergic field is non-zero.
    Image1->hide();
    Label11->hide();
    cmdAllergicHistory = plainButton(Frame1, QStringLiteral("Historik"));
    cmdAllergicHistory->setGeometry(530, 64, 88, 26);
    cmdAllergicHistory->hide();

    cmdNote = plainButton(this, QStringLiteral("Notering om patient"));
    cmdNote->setGeometry(660, 84, 116, 40);
    // cmdExtInfo covers the area where cmdNote sits, and the code shows only one of the two at a
    // time: ShowPatientFile picks one from the grid's warning result, FlexGrid_SelChange switches
    // to cmdExtInfo for an allergic row.
    cmdExtInfo = plainButton(this, QString());
    cmdExtInfo->setIcon(QIcon(QStringLiteral(":/warning_sign.png")));
    cmdExtInfo->setIconSize(QSize(64, 56));
    cmdExtInfo->setToolTip(QStringLiteral("Klicka för att se läkemedelsöverkänslighet"));
    cmdExtInfo->setGeometry(660, 58, 116, 94);

    Label6 = transparentLabel(this, QStringLiteral("Läkemedelslista (Aktuella läkemedel är markerade):"));
    Label6->setGeometry(22, 162, 400, 18);
    chkMode = new QCheckBox(this);
    chkMode->setToolTip(QStringLiteral("Visa alla läkemedel"));
    // Checked by default, so the first fill lists every medicine, not only the current ones.
    chkMode->setChecked(true);
    chkMode->setGeometry(540, 161, 18, 18);
    Label8 = transparentLabel(this, QStringLiteral("Inkludera läkemedelshistorik"));
    Label8->setGeometry(560, 162, 220, 18);

    FlexGridCtl = new FlexGridView(FlexGrid, this);
    FlexGridCtl->setGeometry(20, 184, 756, 246);

    Label2 = transparentLabel(this, QStringLiteral("= Notering om preparat"));
    Label2->setGeometry(32, 450, 300, 17);
    Label3 = transparentLabel(this, QStringLiteral("= Historik angående läkemedelsöverkänslighet"));
    Label3->setGeometry(32, 470, 300, 17);
    Label4 = transparentLabel(this, QStringLiteral("= Varning om läkemedelsöverkänslighet"));
    Label4->setGeometry(32, 490, 300, 17);
    Label7 = transparentLabel(this, QStringLiteral("Klicka på \"Ordinera\" för att arbeta med denna patient."));
    Label7->setGeometry(330, 450, 440, 18);
    Label7->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cmdNyPatient = plainButton(this, QStringLiteral("Välj ny patient"));
    cmdNyPatient->setGeometry(530, 474, 120, 28);
    cmdSend = plainButton(this, QStringLiteral("Ordinera"));
    cmdSend->setGeometry(660, 474, 116, 28);
    // Enter presses "Ordinera" and Escape presses "Välj ny patient", through MdiChild's key
    // handling.
    setDefaultButton(cmdSend);
    setCancelButton(cmdNyPatient);

    Label18 = transparentLabel(this, QStringLiteral("Inloggad som: "));
    txtLoggedIn = transparentLabel(this, QString());

    setTabOrder(chkMode, FlexGridCtl);
    setTabOrder(FlexGridCtl, cmdNote);
    setTabOrder(cmdNote, cmdExtInfo);
    setTabOrder(cmdExtInfo, cmdPatInfo);
    setTabOrder(cmdPatInfo, cmdNyPatient);
    setTabOrder(cmdNyPatient, cmdSend);

    AppContext& ctx = hub_.ctx();
    // Selection changes are wrapped in patientWindowHandled so an error while loading the file or
    // reading a product is reported there; mouse clicks instead carry their own handler inside
    // FlexGrid_MouseDown.
    FlexGridCtl->onSelChange = [this, &ctx] {
        patientWindowHandled(ctx, [this] { FlexGrid_SelChange(); });
    };
    FlexGridCtl->onMouseDown = [this](int button, int shift, int x, int y) {
        FlexGrid_MouseDown(button, shift, x, y);
    };
    connect(chkMode, &QCheckBox::clicked, this, [this] { chkMode_Click(); });
    connect(cmdAllergicHistory, &QPushButton::clicked, this, [this] { cmdAllergicHistory_Click(); });
    connect(cmdNote, &QPushButton::clicked, this, [this] { cmdNote_Click(); });
    connect(cmdExtInfo, &QPushButton::clicked, this, [this] { cmdExtInfo_Click(); });
    connect(cmdPatInfo, &QPushButton::clicked, this, [this] { cmdPatInfo_Click(); });
    connect(cmdNyPatient, &QPushButton::clicked, this, [this] { cmdNyPatient_Click(); });
    connect(cmdSend, &QPushButton::clicked, this, [this] { cmdSend_Click(); });
}

frmShowPatient::~frmShowPatient() = default;

void frmShowPatient::Form_Load() {
    // setTopLeft takes top first: px(200) is 13 and px(250) is 17, so the window sits 13 pixels
    // down and 17 across.
    setTopLeft(px(200), px(250));
    txtLoggedIn->setText(qs(hub_.ctx().login.gSignature));
    // Must follow setText, because placement uses the label's adjusted width.
    placeLoggedInLine();
    if (hub_.density().twipsPerPixelX() != kTwipsPerPixel) {
        Image2->hide();
        Image3->show();
    }
    cmdNote->show();
    cmdExtInfo->hide();
}

void frmShowPatient::placeLoggedInLine() {
    Label18->adjustSize();
    txtLoggedIn->adjustSize();
    const int y = 524;
    txtLoggedIn->move(width() - 20 - txtLoggedIn->width(), y);
    Label18->move(txtLoggedIn->x() - Label18->width(), y);
}

std::string frmShowPatient::shownPnr() const {
    return ss(txtPnr->text());
}

// ---- Loading ----

void frmShowPatient::ReadPatientFolder(const std::string& pnr) {
    // Dereferences the loaded document directly; with the PatientFileMissing choice a missing file
    // is expected to raise rather than return nothing, and chkMode_Click treats that error like a
    // bad file.
    ShowPatientFile(*patient::PatientFiles(hub_.ctx()).load(pnr, patient::IfMissing::PatientFileMissing));
}

void frmShowPatient::ShowPatientFile(const xml::Document& doc) {
    // The batch object lives until the method returns, so it spans the whole rebuild of structure
    // and rows.
    grid::UpdateBatch batch(FlexGrid);
    CreateFlexGridStructure();
    txtPnr->setText(qs(patient::PatientField(doc, "Pnr").text()));
    txtPnr->adjustSize();
    txtFName->setText(qs(patient::PatientField(doc, "FirstGivenName").text() + " " +
                         patient::PatientField(doc, "FamilyName").text()));
    txtFName->adjustSize();
    // The name follows the personal number 12 pixels to its right on the same line, which is why
    // both labels are resized first.
    txtFName->move(txtPnr->x() + txtPnr->width() + 12, txtPnr->y());
    // The checkbox decides whether medicines that are not current are listed; the returned flag
    // picks which of the two buttons shows.
    const bool warning = grid::FillMedicationRows(FlexGrid, doc, ImageList1, chkMode->isChecked());
    cmdNote->setVisible(!warning);
    cmdExtInfo->setVisible(warning);
}

void frmShowPatient::CreateFlexGridStructure() {
    grid::ResetMedicationGrid(hub_.ctx(), FlexGrid);
}

void frmShowPatient::FlexGrid_SelChange() {
    // Read from the file on disk, parsed anew only when it changed.
    const patient::SharedDocument doc = patient::PatientFiles(hub_.ctx()).load(shownPnr());
    // The document is loaded before the row check, so even a header-row call reads the file and
    // can raise.
    FlexGrid.setCol(col::kMedicineCol);
    // Every caller puts a data row current first; the header row has no details.
    if (FlexGrid.Row() == 0)
        return;
    // An empty medicine cell clears the frame and stops, leaving the warning line and the note
    // buttons as they were.
    if (FlexGrid.Text().empty()) {
        Frame1->setTitle(QString());
        for (QLabel* l : {Label12, Label13, Label16, Label17})
            l->clear();
        cmdAllergicHistory->hide();
        return;
    }
    // The product is found by the hidden ID column, then the column is set back so Text reads the
    // medicine name for the caption.
    FlexGrid.setCol(col::kIdCol);
    const xml::Node product = patient::ProductById(*doc, FlexGrid.Text());
    FlexGrid.setCol(col::kMedicineCol);

    const std::string caption =
        FlexGrid.Text() + ", ordinerat av: " + child(product, "PrescribedBy").text();
    const std::string insertedBy = child(product, "InsertedBy").text();
    const std::string takenOutBy = child(product, "TakenOutBy").text();
    const std::string insertedAt = child(product, "InsertedTimestamp").text();
    const std::string takenOutAt = child(product, "TakenOutTimestamp").text();
    // Allergic counts as set for any non-zero number, while AllergicHistory counts only when it is
    // exactly 1.
    const bool allergic = toNumber(child(product, "Allergic").text()) != 0;
    const bool history = toNumber(child(product, "AllergicHistory").text()) == 1;

    Frame1->setTitle(qs(caption));
    Label12->setText(qs(insertedBy));
    Label13->setText(qs(takenOutBy));
    Label16->setText(qs(insertedAt));
    Label17->setText(qs(takenOutAt));
    Label11->setVisible(allergic);
    Image1->setVisible(allergic);
    // Only switches toward cmdExtInfo; a row without the flag never switches back to cmdNote here.
    if (allergic) {
        cmdNote->hide();
        cmdExtInfo->show();
    }
    cmdAllergicHistory->setVisible(history);
    SelectFlexGridRow(FlexGrid, FlexGrid.Row());
}

void frmShowPatient::SelectFlexGridRow(grid::FlexGrid& aFlexGrid, std::int32_t aRow) {
    grid::SelectFlexGridRow(aFlexGrid, aRow);
    // Scrolling applies only to this window's own grid, since FlexGridCtl shows no other.
    if (&aFlexGrid == &FlexGrid)
        FlexGridCtl->scrollToCurrent();
}

void frmShowPatient::SelectFlexGridID(const std::string& ID) {
    // An ID not in the grid leaves the current row and the frame unchanged.
    if (!grid::FindFlexGridID(FlexGrid, ID, col::kIdCol))
        return;
    FlexGrid_SelChange();
    grid::HighlightCurrentRow(FlexGrid);
    FlexGridCtl->scrollToCurrent();
}

// ---- Taking medicines in and out ----

void frmShowPatient::updateMedicalList(const std::string& ID, const std::string& pnr) {
    // Toggles the medicine's state in the stored file, then reloads and redraws the whole grid
    // from it.
    records::TakeInOrOut(hub_.ctx(), pnr, ID);
    ReadPatientFolder(pnr);
}

void frmShowPatient::FlexGrid_MouseDown(int Button, int, int, int) {
    if (Button != kLeftButton)
        return;
    const int mouseRow = FlexGrid.MouseRow();
    const int mouseCol = FlexGrid.MouseCol();
    // A negative row means the press was outside any row, so nothing happens.
    if (mouseRow < 0)
        return;
    handled(hub_.ctx(), ReportForm::Description, [&] {
        // Row 0 is not excluded here; the cell must show the ticked or unticked image for anything
        // to happen.
        if (mouseCol == col::kTickCol) {
            FlexGrid.setRow(mouseRow);
            FlexGrid.setCol(col::kTickCol);
            const bool wasCurrent = grid::CellShows(FlexGrid, ImageList1, col::kTicked);
            const bool wasOut = grid::CellShows(FlexGrid, ImageList1, col::kUnticked);
            // A tick cell with neither image is not a medicine that can be taken in or out.
            if (!wasCurrent && !wasOut)
                return;
            FlexGrid.setRow(mouseRow);
            FlexGrid.setCol(col::kIdCol);
            const std::string id = FlexGrid.Text();
            updateMedicalList(id, shownPnr());
            // A ticked cell means the medicine was current and has now been taken out, so the
            // medical-note window is filled and shown modally after the grid is redrawn.
            if (wasCurrent) {
                frmMedicalNote& note = hub_.medicalNote();
                note.ReadPatientFile(id, shownPnr());
                // With the checkbox checked the same medicine is found again by its ID; otherwise
                // the first data row is made current instead.
                if (chkMode->isChecked()) {
                    SelectFlexGridID(id);
                } else {
                    FlexGrid.setRow(1);
                    FlexGrid_SelChange();
                }
                note.ShowModal();
            } else {
                SelectFlexGridID(id);
            }
        } else if (mouseCol == col::kNoteCol && mouseRow != 0) {
            // The row is the one already made current by the grid for this press; only a warning
            // or note image opens the notes window.
            FlexGrid.setCol(col::kNoteCol);
            if (!grid::CellShows(FlexGrid, ImageList1, col::kWarning) &&
                !grid::CellShows(FlexGrid, ImageList1, col::kNote))
                return;
            FlexGrid.setCol(col::kIdCol);
            const std::string id = FlexGrid.Text();
            SelectFlexGridRow(FlexGrid, FlexGrid.Row());
            frmExtendedInfo& notes = hub_.extendedInfo();
            notes.ReadPatientFolder(shownPnr());
            notes.Show();
            // This window is hidden before the notes window selects the row, so on failure the
            // catch below reverses both steps and rethrows to the outer handler.
            Hide();
            try {
                FlexGrid.setCol(col::kRegNrCol);
                notes.SelectFlexGridID(id, FlexGrid.Text());
            } catch (...) {
                // Never leave the user without a window.
                notes.Hide();
                Show();
                throw;
            }
        } else if (mouseCol == col::kHistoryCol && mouseRow != 0) {
            FlexGrid.setCol(col::kHistoryCol);
            // Only a cell showing the history image opens the allergy history.
            if (grid::CellShows(FlexGrid, ImageList1, col::kHistory))
                openHistoryOfCurrentRow();
        }
    });
}

// ---- Commands ----

void frmShowPatient::chkMode_Click() {
    AppContext& ctx = hub_.ctx();
    try {
        // Refills the grid with the checkbox's new state, then makes row 1 current so the frame
        // matches.
        ReadPatientFolder(shownPnr());
        FlexGrid.setRow(1);
        FlexGrid_SelChange();
    } catch (const std::exception& ex) {
        const AppError e = asAppError(ex);
        // A bad or missing patient file is reported by description alone and sends the user back
        // to the search window; any other error is reported with its number and this window stays.
        if (e.number() == errPatientFile || e.number() == errPatientFileMissing) {
            report(ctx, ReportForm::Description, e);
            cmdNyPatient_Click();
        } else {
            report(ctx, ReportForm::NumberDescription, e);
        }
    }
}

void frmShowPatient::openHistoryOfCurrentRow() {
    // Reads registration number and medicine name from the current row before the history window
    // lists entries for that pair.
    FlexGrid.setCol(col::kRegNrCol);
    const std::string regNr = FlexGrid.Text();
    FlexGrid.setCol(col::kMedicineCol);
    const std::string medicine = FlexGrid.Text();
    SelectFlexGridRow(FlexGrid, FlexGrid.Row());
    frmAllergicHistory& history = hub_.history();
    history.listHistory(shownPnr(), regNr, medicine);
    history.ShowModeless();
}

void frmShowPatient::cmdAllergicHistory_Click() {
    patientWindowHandled(hub_.ctx(), [this] { openHistoryOfCurrentRow(); });
}

void frmShowPatient::openNotesWindow() {
    patientWindowHandled(hub_.ctx(), [this] {
        frmExtendedInfo& notes = hub_.extendedInfo();
        notes.ReadPatientFolder(shownPnr());
        Hide();
        // The window is moved to the top-left corner while hidden.
        setTopLeft(0, 0);
        try {
            // Row 1 is made current in the notes grid and its details filled before it is shown;
            // if either fails, this window comes back.
            notes.FlexGrid.setRow(1);
            notes.FlexGrid_SelChange();
            notes.txtNoteSaved->clear();
            notes.Show();
        } catch (...) {
            // Never leave the user without a window.
            notes.Hide();
            Show();
            throw;
        }
    });
}

// cmdNote and cmdExtInfo open the same notes window; they differ only in which one is visible.
void frmShowPatient::cmdNote_Click() {
    openNotesWindow();
}

void frmShowPatient::cmdExtInfo_Click() {
    openNotesWindow();
}

void frmShowPatient::cmdPatInfo_Click() {
    patientWindowHandled(hub_.ctx(), [this] {
        frmPatInfo& details = hub_.patInfo();
        try {
            details.ReadPatientFile(shownPnr());
        } catch (...) {
            // The patient-info window is unloaded both after a failed read and after it closes, so
            // each click starts from a newly made window.
            hub_.unloadPatInfo();
            throw;
        }
        details.exec();
        hub_.unloadPatInfo();
    });
}

void frmShowPatient::cmdNyPatient_Click() {
    // The search window is shown and focused before the hub unloads this window, and nothing in
    // this method uses members after that call.
    frmMain& search = hub_.search();
    search.Show();
    search.txtSearch->setFocus();
    hub_.unloadShowPatient();
}

void frmShowPatient::cmdSend_Click() {
    PrescribeForPatient();
}

void frmShowPatient::PrescribeForPatient() {
    // Prescribing works on the personal number as shown in the label, the same source every other
    // command uses.
    hub_.prescribeForPatient(shownPnr());
}

}  // namespace vistrel
