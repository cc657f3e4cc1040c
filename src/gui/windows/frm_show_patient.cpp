/*
 * Runs the patient window. ReadPatientFolder loads a patient file, and ShowPatientFile rebuilds
 * from it the medication grid, the name line and the choice between the note and warning buttons.
 * The number shown in txtPnr is what later handlers read back through shownPnr. FlexGrid_SelChange
 * reloads the file by that number to fill the detail frame for the current row. Clicks in the grid
 * take a medicine in or out, open the notes window or open the history, and each handler runs
 * inside patientWindowHandled or handled, which report errors. The note, details, notes and
 * history windows are obtained from the hub.
 */
#include "gui/windows/frm_show_patient.h"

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
#include "gui/widgets/flex_grid_view.h"
#include "gui/windows/frm_allergic_history.h"
#include "gui/windows/frm_extended_info.h"
#include "gui/windows/frm_medical_note.h"
#include "gui/windows/frm_pat_info.h"
#include "gui/look/fonts_and_controls.h"
#include "gui/adapters/screen_density.h"
#include "gui/look/twips.h"
#include "gui/windows/window_hub.h"
#include "gui/windows/window_keys.h"
#include "platform/error.h"
#include "platform/text.h"
#include "records/grid_rules.h"
#include "records/medicine_grids.h"
#include "records/notes.h"

namespace vistrel {

namespace col = grid::medication;

namespace {

constexpr int kInnerWidth = 11970;
constexpr int kInnerHeight = 8280;

QLabel* boldLabel(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// The element of a product entry; 91 when the entry or the element is missing.
xml::Node child(const xml::Node& product, const char* name) {
    // A null product and a missing element raise the same error, err::kObjectNotSet.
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
    setWindowTitle(QStringLiteral("Visa Patient"));
    setFont(verdana(8.25));

    // Two backgrounds: the larger, Image3, stays hidden until Form_Load finds a density other than
    // kTwipsPerPixel.
    Image2 = new QLabel(this);
    Image2->setPixmap(QPixmap(QStringLiteral(":/patient_bg_small.png")));
    place(Image2, 0, 0, 11910, 8220);
    Image3 = new QLabel(this);
    Image3->setPixmap(QPixmap(QStringLiteral(":/patient_bg_large.png")));
    place(Image3, 0, 0, 14850, 10350);
    Image3->hide();

    Label1 = transparentLabel(this, QStringLiteral("Patient:"));
    place(Label1, 330, 390, 900, 270);
    txtPnr = transparentLabel(this, QStringLiteral("txtPnr"));
    place(txtPnr, 1260, 390);
    txtFName = transparentLabel(this, QStringLiteral("txtFName"));
    for (QLabel* l : {txtPnr, txtFName}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    cmdPatInfo = plainButton(this, QStringLiteral("Mer info"));
    place(cmdPatInfo, 9960, 330, 1620, 390);

    Frame1 = new QGroupBox(this);
    paintBackground(Frame1, Qt::white);
    place(Frame1, 300, 810, 9450, 1470);
    Label9 = boldLabel(Frame1, QStringLiteral("Insatt av:"));
    place(Label9, 150, 300, 1200, 270);
    Label12 = plainLabel(Frame1);
    place(Label12, 1380, 300, 3450, 270);
    Label15 = boldLabel(Frame1, QStringLiteral("Tidpunkt:"));
    place(Label15, 4950, 300, 1140, 270);
    Label16 = plainLabel(Frame1);
    place(Label16, 6120, 300, 3150, 270);
    Label10 = boldLabel(Frame1, QStringLiteral("Utsatt av:"));
    place(Label10, 150, 630, 1200, 270);
    Label13 = plainLabel(Frame1);
    place(Label13, 1380, 630, 3450, 270);
    Label14 = boldLabel(Frame1, QStringLiteral("Tidpunkt:"));
    place(Label14, 4950, 630, 1140, 270);
    Label17 = plainLabel(Frame1);
    place(Label17, 6120, 630, 3150, 270);
    Image1 = new QLabel(Frame1);
    Image1->setPixmap(QPixmap(QStringLiteral(":/warning_small.png")));
    place(Image1, 150, 1050, 240, 210);
    // The warning line and its icon stay hidden until FlexGrid_SelChange finds the row's medicine
    // marked allergic. The history button likewise waits for a history mark.
    Label11 = new QLabel(QStringLiteral("Läkemedlet har notering om läkemedelsöverkänslighet"), Frame1);
    place(Label11, 480, 1020, 6300, 270);
    QPalette red = Label11->palette();
    red.setColor(QPalette::WindowText, QColor(192, 0, 0));
    Label11->setPalette(red);
    Image1->hide();
    Label11->hide();
    cmdAllergicHistory = plainButton(Frame1, QStringLiteral("Historik"));
    place(cmdAllergicHistory, 7950, 960, 1320, 390);
    cmdAllergicHistory->hide();

    cmdNote = plainButton(this, QStringLiteral("Notering om patient"));
    place(cmdNote, 9900, 1260, 1740, 600);
    // cmdExtInfo covers cmdNote's area (870 to 2280 against 1260 to 1860). Only one of the two is
    // shown at a time, chosen by the warning state.
    cmdExtInfo = plainButton(this, QString());
    cmdExtInfo->setIcon(QIcon(QStringLiteral(":/warning_sign.png")));
    cmdExtInfo->setIconSize(QSize(64, 56));
    cmdExtInfo->setToolTip(QStringLiteral("Klicka för att se läkemedelsöverkänslighet"));
    place(cmdExtInfo, 9900, 870, 1740, 1410);

    Label6 = transparentLabel(this, QStringLiteral("Läkemedelslista (Aktuella läkemedel är markerade):"));
    place(Label6, 330, 2430, 6000, 270);
    chkMode = new QCheckBox(this);
    chkMode->setToolTip(QStringLiteral("Visa alla läkemedel"));
    // Checked at start. Its state goes to FillMedicationRows on every load and picks which row is
    // selected after a medicine is taken out.
    chkMode->setChecked(true);
    place(chkMode, 8100, 2415, 270, 270);
    Label8 = transparentLabel(this, QStringLiteral("Inkludera läkemedelshistorik"));
    place(Label8, 8400, 2430, 3300, 270);

    FlexGridCtl = new FlexGridView(FlexGrid, this);
    place(FlexGridCtl, 300, 2760, 11340, 3690);

    Label2 = transparentLabel(this, QStringLiteral("= Notering om preparat"));
    place(Label2, 480, 6750, 4500, 255);
    Label3 = transparentLabel(this, QStringLiteral("= Historik angående läkemedelsöverkänslighet"));
    place(Label3, 480, 7050, 4500, 255);
    Label4 = transparentLabel(this, QStringLiteral("= Varning om läkemedelsöverkänslighet"));
    place(Label4, 480, 7350, 4500, 255);
    Label7 = transparentLabel(this, QStringLiteral("Klicka på \"Ordinera\" för att arbeta med denna patient."));
    place(Label7, 4950, 6750, 6600, 270);
    Label7->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cmdNyPatient = plainButton(this, QStringLiteral("Välj ny patient"));
    place(cmdNyPatient, 7950, 7110, 1800, 420);
    cmdSend = plainButton(this, QStringLiteral("Ordinera"));
    place(cmdSend, 9900, 7110, 1740, 420);

    Label18 = transparentLabel(this, QStringLiteral("Inloggad som: "));
    txtLoggedIn = transparentLabel(this, QString());

    // cmdSend is the default button and cmdNyPatient the cancel button. sharedPlaces names the two
    // buttons that occupy one place.
    declareKeys(*this, {.focusOrder = {chkMode, FlexGridCtl, cmdAllergicHistory, cmdNote, cmdExtInfo, cmdPatInfo,
                                       cmdNyPatient, cmdSend},
                        .defaultButton = cmdSend,
                        .cancelButton = cmdNyPatient,
                        .sharedPlaces = {{cmdNote, cmdExtInfo}}});

    AppContext& ctx = hub_.ctx();
    // Selection changes in the grid view report errors the way the window's handlers do.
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
    // cmdNote shows and cmdExtInfo hides until a loaded file's warning state decides between them.
    setTopLeft(px(200), px(250));
    txtLoggedIn->setText(qs(hub_.ctx().login.gSignature));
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
    // The line sits at 7860, its text ending 300 in from the right, with Label18 just to its left.
    const int y = 7860;
    place(txtLoggedIn, twips(width()) - 300 - twips(txtLoggedIn->width()), y);
    place(Label18, twips(txtLoggedIn->x()) - twips(Label18->width()), y);
}

std::string frmShowPatient::shownPnr() const {
    // Handlers work on the number shown by the last load, read back from its label.
    return ss(txtPnr->text());
}

// ---- Loading ----

void frmShowPatient::ReadPatientFolder(const std::string& pnr) {
    // The load's error for an absent file is chosen here, and the document is shown at once.
    ShowPatientFile(*patient::PatientFiles(hub_.ctx()).load(pnr, patient::IfMissing::PatientFileMissing));
}

void frmShowPatient::ShowPatientFile(const xml::Document& doc) {
    // The batch is held across the whole refill: structure reset, labels and rows.
    grid::UpdateBatch batch(FlexGrid);
    CreateFlexGridStructure();
    txtPnr->setText(qs(patient::PatientField(doc, "Pnr").text()));
    txtPnr->adjustSize();
    txtFName->setText(qs(isolated(patient::PatientField(doc, "FirstGivenName").text()) + " " +
                         isolated(patient::PatientField(doc, "FamilyName").text())));
    txtFName->adjustSize();
    // The name label is placed only after the number's label is sized: 180 past its right end, on
    // the same line.
    place(txtFName, twips(txtPnr->x()) + twips(txtPnr->width()) + 180, twips(txtPnr->y()));
    // A true warning flag puts the warning button in the note button's place, and false puts the
    // note button back.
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
    // The file loads before the row checks, so a missing file raises even on the header row.
    FlexGrid.setCol(col::kMedicineCol);
    // Every caller puts a data row current first; the header row has no details.
    if (FlexGrid.Row() == 0)
        return;
    // An empty medicine cell clears the frame and hides the history button, but leaves the warning
    // line and the note buttons as they were.
    if (FlexGrid.Text().empty()) {
        Frame1->setTitle(QString());
        for (QLabel* l : {Label12, Label13, Label16, Label17})
            l->clear();
        cmdAllergicHistory->hide();
        return;
    }
    // The ID column finds the product in the file. The column then goes back to the medicine name
    // for the caption.
    FlexGrid.setCol(col::kIdCol);
    const xml::Node product = patient::ProductById(*doc, FlexGrid.Text());
    FlexGrid.setCol(col::kMedicineCol);

    // Each child lookup raises before any label changes, so a missing element leaves the frame as
    // it was.
    const std::string caption =
        isolated(FlexGrid.Text()) + ", ordinerat av: " + isolated(child(product, "PrescribedBy").text());
    const std::string insertedBy = child(product, "InsertedBy").text();
    const std::string takenOutBy = child(product, "TakenOutBy").text();
    const std::string insertedAt = child(product, "InsertedTimestamp").text();
    const std::string takenOutAt = child(product, "TakenOutTimestamp").text();
    // Any nonzero Allergic value marks the warning, but only an AllergicHistory of exactly 1 shows
    // the history button; a value of 2 hides it.
    const bool allergic = toNumber(child(product, "Allergic").text()) != 0;
    const bool history = toNumber(child(product, "AllergicHistory").text()) == 1;

    Frame1->setTitle(qs(caption));
    Label12->setText(qs(insertedBy));
    Label13->setText(qs(takenOutBy));
    Label16->setText(qs(insertedAt));
    Label17->setText(qs(takenOutAt));
    Label11->setVisible(allergic);
    Image1->setVisible(allergic);
    // Only a warning changes the buttons here, so a row without one leaves cmdExtInfo showing if
    // it already was.
    if (allergic) {
        cmdNote->hide();
        cmdExtInfo->show();
    }
    cmdAllergicHistory->setVisible(history);
    // Selecting the same row again highlights it and scrolls it into view.
    SelectFlexGridRow(FlexGrid, FlexGrid.Row());
}

void frmShowPatient::SelectFlexGridRow(grid::FlexGrid& aFlexGrid, std::int32_t aRow) {
    grid::SelectFlexGridRow(aFlexGrid, aRow);
    // Only this window's grid has a view to scroll; any other grid is only selected.
    if (&aFlexGrid == &FlexGrid)
        FlexGridCtl->scrollToCurrent();
}

void frmShowPatient::SelectFlexGridID(const std::string& ID) {
    // An ID not found in the grid changes nothing, not even the panel.
    if (!grid::FindFlexGridID(FlexGrid, ID, col::kIdCol))
        return;
    FlexGrid_SelChange();
    grid::HighlightCurrentRow(FlexGrid);
    FlexGridCtl->scrollToCurrent();
}

// ---- Taking medicines in and out ----

void frmShowPatient::updateMedicalList(const std::string& ID, const std::string& pnr) {
    // The reload rebuilds the grid, so row numbers read before the call may name other rows
    // afterwards. The callers select by ID instead.
    records::TakeInOrOut(hub_.ctx(), pnr, ID);
    ReadPatientFolder(pnr);
}

void frmShowPatient::FlexGrid_MouseDown(int Button, int, int, int) {
    if (Button != kLeftButton)
        return;
    const int mouseRow = FlexGrid.MouseRow();
    const int mouseCol = FlexGrid.MouseCol();
    // A negative row means the press fell outside the rows.
    if (mouseRow < 0)
        return;
    // An error in any branch is shown as a description only.
    handled(hub_.ctx(), ReportForm::Description, [&] {
        if (mouseCol == col::kTickCol) {
            FlexGrid.setRow(mouseRow);
            FlexGrid.setCol(col::kTickCol);
            // The tick image gives the row's state: ticked for a current medicine, unticked for
            // one taken out. A cell showing neither ends the click.
            const bool wasCurrent = grid::CellShows(FlexGrid, ImageList1, col::kTicked);
            const bool wasOut = grid::CellShows(FlexGrid, ImageList1, col::kUnticked);
            if (!wasCurrent && !wasOut)
                return;
            FlexGrid.setRow(mouseRow);
            FlexGrid.setCol(col::kIdCol);
            const std::string id = FlexGrid.Text();
            updateMedicalList(id, shownPnr());
            // Taking a medicine out opens its note dialog, filled and with the grid selection set
            // before the modal dialog shows. With the history included, the product's row is
            // selected; otherwise row 1 is.
            if (wasCurrent) {
                frmMedicalNote& note = hub_.medicalNote();
                note.ReadPatientFile(id, shownPnr());
                if (chkMode->isChecked()) {
                    SelectFlexGridID(id);
                } else {
                    FlexGrid.setRow(1);
                    FlexGrid_SelChange();
                }
                note.ShowModal();
            } else {
                // Taking a medicine in only selects its row again.
                SelectFlexGridID(id);
            }
        } else if (mouseCol == col::kNoteCol && mouseRow != 0) {
            // Rows past the header only. A click here opens the notes window only when the cell
            // shows a note or warning image.
            FlexGrid.setCol(col::kNoteCol);
            if (!grid::CellShows(FlexGrid, ImageList1, col::kWarning) &&
                !grid::CellShows(FlexGrid, ImageList1, col::kNote))
                return;
            FlexGrid.setCol(col::kIdCol);
            const std::string id = FlexGrid.Text();
            SelectFlexGridRow(FlexGrid, FlexGrid.Row());
            frmExtendedInfo& notes = hub_.extendedInfo();
            // The notes window loads before this one hides, so a load failure leaves this window
            // up.
            notes.ReadPatientFolder(shownPnr());
            notes.Show();
            Hide();
            // A failure from here on leaves the notes window shown: its
            // "Återgå" brings this window back.
            FlexGrid.setCol(col::kRegNrCol);
            notes.SelectFlexGridID(id, FlexGrid.Text());
        } else if (mouseCol == col::kHistoryCol && mouseRow != 0) {
            // The history opens only for a cell showing the history image.
            FlexGrid.setCol(col::kHistoryCol);
            if (grid::CellShows(FlexGrid, ImageList1, col::kHistory))
                openHistoryOfCurrentRow();
        }
    });
}

// ---- Commands ----

void frmShowPatient::chkMode_Click() {
    patientWindowHandled(
        hub_.ctx(),
        [this] {
            // The file reloads in the new mode and row 1 is filled. A missing or damaged file
            // returns the user to the search window.
            ReadPatientFolder(shownPnr());
            FlexGrid.setRow(1);
            FlexGrid_SelChange();
        },
        {FileFault::MissingOrDamaged, [this] { cmdNyPatient_Click(); }});
}

void frmShowPatient::openHistoryOfCurrentRow() {
    // The RegNr and the medicine name are read before the row is selected again. The history
    // window then shows without blocking this one.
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
        // The notes window loads first. This window is then hidden and moved to the top left, and
        // the notes window's row 1, its cleared saved-note label and its showing run inside
        // keepAWindow.
        frmExtendedInfo& notes = hub_.extendedInfo();
        notes.ReadPatientFolder(shownPnr());
        Hide();
        setTopLeft(0, 0);
        hub_.keepAWindow(*this, &notes, [&] {
            notes.FlexGrid.setRow(1);
            notes.FlexGrid_SelChange();
            notes.txtNoteSaved->clear();
            notes.Show();
        });
    });
}

void frmShowPatient::cmdNote_Click() {
    openNotesWindow();
}

// Both buttons open the same notes window, and only one of them shows at a time.
void frmShowPatient::cmdExtInfo_Click() {
    openNotesWindow();
}

void frmShowPatient::cmdPatInfo_Click() {
    patientWindowHandled(hub_.ctx(), [this] {
        frmPatInfo& details = hub_.patInfo();
        // A failed load unloads the dialog before the error goes on to patientWindowHandled. After
        // a normal close it is unloaded too, so no filled dialog is left with the hub.
        try {
            details.ReadPatientFile(shownPnr());
        } catch (...) {
            hub_.unloadPatInfo();
            throw;
        }
        details.exec();
        hub_.unloadPatInfo();
    });
}

void frmShowPatient::cmdNyPatient_Click() {
    // The search window is shown before this one is unloaded.
    hub_.showSearchWindow();
    hub_.unloadShowPatient();
}

void frmShowPatient::cmdSend_Click() {
    PrescribeForPatient();
}

void frmShowPatient::PrescribeForPatient() {
    // Prescribing hands the shown number to the hub.
    hub_.prescribeForPatient(shownPnr());
}

}  // namespace vistrel
