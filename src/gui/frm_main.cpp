/*
 * Builds the patient search window, the MDI child the user starts from. cmdSearchPat_Click removes
 * hyphens from the typed number and runs records::SearchPatient. That call either adds matching
 * entries to the list or hands back one number, which opens the patient window directly. When
 * nothing matches and no patient window is shown, the number goes to a new prescription instead.
 * cmdSelPat_Click opens the patient window for the chosen entry and hides this one. An event
 * filter routes Enter, so that it searches from the box and opens from the list.
 */
#include "gui/frm_main.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

#include "core/errors.h"
#include "core/reports.h"
#include "gui/frm_show_patient.h"
#include "gui/look.h"
#include "gui/screen_density.h"
#include "gui/twips.h"
#include "gui/window_hub.h"
#include "gui/window_keys.h"
#include "records/patient_search.h"

namespace vistrel {

namespace {
constexpr int kInnerWidth = 11955;
constexpr int kInnerHeight = 8205;
const char* const kSearchTip = "Ange ett personnummer eller början av ett";
}  // namespace

frmMain::frmMain(WindowHub& hub)
    : MdiChild(hub.mdiArea(), kInnerWidth, kInnerHeight), hub_(hub) {
    setWindowTitle(QStringLiteral("Zelvo Vistrel"));
    setFont(verdana(8.25));

    Image1 = new QLabel(this);
    Image1->setPixmap(QPixmap(QStringLiteral(":/search_bg.png")));
    Image1->setGeometry(0, 0, 794, 548);

    Frame1 = new QGroupBox(QStringLiteral("Sök patient"), this);
    paintBackground(Frame1, Qt::white);
    Frame1->setGeometry(24, 24, 392, 300);

    Label4 = new QLabel(QStringLiteral("Personnummer:"), Frame1);
    Label4->setToolTip(QString::fromUtf8(kSearchTip));
    Label4->setGeometry(16, 28, 120, 20);
    txtSearch = new QLineEdit(Frame1);
    txtSearch->setFont(msSansSerif(8.25));
    // Thirteen characters counts any hyphens, since they are removed only when searching.
    txtSearch->setMaxLength(13);
    txtSearch->setToolTip(QString::fromUtf8(kSearchTip));
    txtSearch->setGeometry(16, 50, 260, 22);
    cmdSearchPat = plainButton(Frame1, QStringLiteral("Sök"));
    cmdSearchPat->setToolTip(QStringLiteral("Sök efter patient med angivet personnummer"));
    cmdSearchPat->setGeometry(288, 48, 88, 26);

    Label5 = new QLabel(QStringLiteral("Följande patienter hittades:"), Frame1);
    Label5->setGeometry(16, 86, 260, 20);
    List1 = new QListWidget(Frame1);
    List1->setFont(msSansSerif(8.25));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setSortingEnabled(false);
    List1->setGeometry(16, 108, 360, 140);
    cmdSelPat = plainButton(Frame1, QStringLiteral("Välj patient"));
    cmdSelPat->setToolTip(QStringLiteral("Välj den markerade patienten"));
    cmdSelPat->setGeometry(256, 258, 120, 26);

    Label18 = transparentLabel(this, QStringLiteral("Inloggad som: "));
    txtLoggedIn = transparentLabel(this, QString());
    for (QLabel* l : {Label18, txtLoggedIn})
        l->setFont(verdana(8.25));

    // The filters let eventFilter see Enter before the box or the list handles it.
    txtSearch->installEventFilter(this);
    List1->installEventFilter(this);
    declareKeys(*this, {txtSearch, cmdSearchPat, List1, cmdSelPat});

    connect(cmdSearchPat, &QPushButton::clicked, this, [this] { cmdSearchPat_Click(); });
    connect(cmdSelPat, &QPushButton::clicked, this, [this] { cmdSelPat_Click(); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { cmdSelPat_Click(); });
}

void frmMain::Form_Load() {
    txtLoggedIn->setText(qs(hub_.ctx().login.gSignature));
    // The logged-in line stands at the bottom right, sized to its text.
    Label18->adjustSize();
    txtLoggedIn->adjustSize();
    const int bottom = height() - 30;
    txtLoggedIn->move(width() - 16 - txtLoggedIn->width(), bottom);
    Label18->move(txtLoggedIn->x() - Label18->width(), bottom);
    // The background picture moves to the bottom only when the screen's twips per pixel differ
    // from kTwipsPerPixel; otherwise it stays at the top left.
    if (hub_.density().twipsPerPixelX() != kTwipsPerPixel)
        Image1->move(0, height() - Image1->height());
    txtSearch->setFocus();
}

// Enter in the search box searches; Enter in the list opens.
bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == txtSearch) {
                cmdSearchPat_Click();
                return true;
            }
            if (watched == List1) {
                cmdSelPat_Click();
                return true;
            }
        }
    }
    return MdiChild::eventFilter(watched, event);
}

void frmMain::cmdSearchPat_Click() {
    // A number typed with a hyphen is searched without it.
    const std::string text = records::WithoutHyphens(ss(txtSearch->text()));
    // The list is cleared before any check, so earlier matches never remain after a new search,
    // even a failed one.
    List1->clear();
    if (text.empty()) {
        hub_.ctx().message("Ange personnummer vid sökning", Icon::None);
        return;
    }
    // Set by the direct-open callback. When opening the patient window fails, it stops the step
    // below, which would otherwise open a new prescription.
    bool directFailed = false;
    try {
        records::SearchPatient(
            hub_.ctx().login.gDataPath, text,
            [this](const std::string& entry) { List1->addItem(qs(entry)); },
            [&](const std::string& pnr) { directFailed = !openDirectly(pnr); });
    } catch (const std::exception& e) {
        // A failed search is reported and leaves the list empty.
        report(hub_.ctx(), ReportForm::BracketedNumber, asAppError(e));
        return;
    }
    if (directFailed)
        return;
    // With matches, the first is selected and focused, so Enter opens it.
    if (List1->count() > 0) {
        List1->setCurrentRow(0);
        List1->setFocus();
    } else if (!hub_.showPatient().Visible()) {
        OpenNewPrescription(text);
    }
}

bool frmMain::openDirectly(const std::string& pnr) {
    frmShowPatient& patient = hub_.showPatient();
    // The callback stores false from here as a failed direct open. Row 1 is selected and its
    // change handler run, so the window opens with that row shown.
    return patientWindowHandled(hub_.ctx(), [&] {
        patient.ReadPatientFolder(pnr);
        patient.setTopLeft(0, 0);
        patient.Show();
        patient.SelectFlexGridRow(patient.FlexGrid, 1);
        patient.FlexGrid_SelChange();
    });
}

// Unlike cmdSearchPat_Click, this neither clears the list nor catches failures, and a failed
// direct open goes unnoticed.
void frmMain::SearchPatient(const std::string& sSearchText) {
    records::SearchPatient(
        hub_.ctx().login.gDataPath, sSearchText,
        [this](const std::string& entry) { List1->addItem(qs(entry)); },
        [this](const std::string& pnr) { openDirectly(pnr); });
}

void frmMain::cmdSelPat_Click() {
    AppContext& ctx = hub_.ctx();
    // An empty list gets a message instead of an attempt to open an empty number.
    if (List1->count() == 0) {
        ctx.message("Det finns inga patienter i listan!\r\nAnvänd \"Sök\"-funktionen eller \"Lista alla\".",
                    Icon::Exclamation);
        return;
    }
    const QListWidgetItem* selected = List1->currentItem();
    // With no current item, an empty entry is passed to PnrOfEntry.
    const std::string pnr = records::PnrOfEntry(selected ? ss(selected->text()) : std::string());
    try {
        frmShowPatient& patient = hub_.showPatient();
        // The folder is read before this window hides, so a failed read leaves the search window
        // showing.
        patient.ReadPatientFolder(pnr);
        Hide();
        try {
            patient.setTopLeft(0, 0);
            patient.FlexGrid.setRow(1);
            patient.FlexGrid_SelChange();
            patient.Show();
        } catch (...) {
            // Never leave the user without a window.
            Show();
            throw;
        }
    } catch (const std::exception& ex) {
        const AppError e = asAppError(ex);
        // Both patient-file errors are reported by description alone. A missing file also reruns
        // the search from the box's current text, which refreshes the list.
        if (e.number() == errPatientFile) {
            report(ctx, ReportForm::Description, e);
        } else if (e.number() == errPatientFileMissing) {
            report(ctx, ReportForm::Description, e);
            cmdSearchPat_Click();
        } else {
            report(ctx, ReportForm::NumberDescription, e);
        }
    }
}

// Both open calls only hand the number to the hub.
void frmMain::OpenNewPrescription(const std::string& pnr) {
    hub_.openNewPrescription(pnr);
}

void frmMain::OpenWebLogin(const std::string& pnr) {
    hub_.openWebLogin(pnr);
}

}  // namespace vistrel
