/*
 * Runs the patient search window. The typed number, with hyphens removed, goes to
 * records::SearchPatient. That call either lists matching entries in List1 or calls back with one
 * number to open directly in the hub's patient window. Choosing a listed entry reads that
 * patient's file, hides this window and shows the patient window at the top left. Errors while
 * opening go through patientWindowHandled, and a failed opening makes the hub let go of the
 * patient window that was never shown. When a search lists nothing and no patient window is
 * showing, the number goes to the hub's new-prescription page.
 */
#include "gui/windows/frm_main.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

#include "core/errors.h"
#include "core/reports.h"
#include "gui/windows/frm_show_patient.h"
#include "gui/look/fonts_and_controls.h"
#include "gui/adapters/screen_density.h"
#include "gui/look/twips.h"
#include "gui/windows/window_hub.h"
#include "gui/windows/window_keys.h"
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
    place(Image1, 0, 0, 11910, 8220);

    Frame1 = new QGroupBox(QStringLiteral("Sök patient"), this);
    paintBackground(Frame1, Qt::white);
    place(Frame1, 360, 360, 5880, 4500);

    Label4 = new QLabel(QStringLiteral("Personnummer:"), Frame1);
    Label4->setToolTip(QString::fromUtf8(kSearchTip));
    place(Label4, 240, 420, 1800, 300);
    txtSearch = new QLineEdit(Frame1);
    txtSearch->setFont(msSansSerif(8.25));
    // Thirteen characters leave room for a 12-character number with one hyphen, which
    // WithoutHyphens strips before the search.
    txtSearch->setMaxLength(13);
    txtSearch->setToolTip(QString::fromUtf8(kSearchTip));
    place(txtSearch, 240, 750, 3900, 330);
    cmdSearchPat = plainButton(Frame1, QStringLiteral("Sök"));
    cmdSearchPat->setToolTip(QStringLiteral("Sök efter patient med angivet personnummer"));
    place(cmdSearchPat, 4320, 720, 1320, 390);

    Label5 = new QLabel(QStringLiteral("Följande patienter hittades:"), Frame1);
    place(Label5, 240, 1290, 3900, 300);
    List1 = new QListWidget(Frame1);
    List1->setFont(msSansSerif(8.25));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setSortingEnabled(false);
    place(List1, 240, 1620, 5400, 2100);
    cmdSelPat = plainButton(Frame1, QStringLiteral("Välj patient"));
    cmdSelPat->setToolTip(QStringLiteral("Välj den markerade patienten"));
    place(cmdSelPat, 3840, 3870, 1800, 390);

    Label18 = transparentLabel(this, QStringLiteral("Inloggad som: "));
    txtLoggedIn = transparentLabel(this, QString());
    for (QLabel* l : {Label18, txtLoggedIn})
        l->setFont(verdana(8.25));

    // Enter in the search box searches; Enter in the list opens.
    declareKeys(*this, {.focusOrder = {txtSearch, cmdSearchPat, List1, cmdSelPat},
                        .enter = {{txtSearch, [this] { cmdSearchPat_Click(); }},
                                  {List1, [this] { cmdSelPat_Click(); }}}});

    connect(cmdSearchPat, &QPushButton::clicked, this, [this] { cmdSearchPat_Click(); });
    connect(cmdSelPat, &QPushButton::clicked, this, [this] { cmdSelPat_Click(); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { cmdSelPat_Click(); });
}

void frmMain::Form_Load() {
    txtLoggedIn->setText(qs(hub_.ctx().login.gSignature));
    // The logged-in line stands at the bottom right, sized to its text.
    Label18->adjustSize();
    txtLoggedIn->adjustSize();
    // The line sits 450 above the bottom, and its text ends 240 in from the right edge. With a
    // width of 12000 and a text 1500 wide, txtLoggedIn starts at 12000 - 240 - 1500 = 10260, and
    // Label18 ends where it starts.
    const int bottom = twips(height()) - 450;
    place(txtLoggedIn, twips(width()) - 240 - twips(txtLoggedIn->width()), bottom);
    place(Label18, twips(txtLoggedIn->x()) - twips(Label18->width()), bottom);
    // Only at a density other than kTwipsPerPixel is the background moved so that its bottom meets
    // the window's bottom.
    if (hub_.density().twipsPerPixelX() != kTwipsPerPixel)
        place(Image1, 0, twips(height()) - twips(Image1->height()));
    txtSearch->setFocus();
}

void frmMain::cmdSearchPat_Click() {
    // Hyphens go before the empty test, so a text of only hyphens also gets the message. The list
    // is cleared in either case.
    const std::string text = records::WithoutHyphens(ss(txtSearch->text()));
    List1->clear();
    if (text.empty()) {
        hub_.ctx().message("Ange personnummer vid sökning", Icon::None);
        return;
    }
    // False only when a direct opening failed, which is already reported; the raising path returns
    // before this is read.
    bool opened = true;
    try {
        opened = SearchPatient(text);
    } catch (const std::exception& e) {
        report(hub_.ctx(), ReportForm::BracketedNumber, asAppError(e));
        return;
    }
    if (!opened)
        return;
    // When something is listed, the first entry is selected and the list takes the focus, so Enter
    // opens it. When nothing is listed and no patient window is showing, nothing was opened, so
    // the number goes to the new-prescription page.
    if (List1->count() > 0) {
        List1->setCurrentRow(0);
        List1->setFocus();
    } else if (!hub_.showPatient().Visible()) {
        OpenNewPrescription(text);
    }
}

bool frmMain::openDirectly(const std::string& pnr) {
    frmShowPatient& patient = hub_.showPatient();
    // The window is shown before row 1 is selected and filled. Any error in these steps is
    // reported by patientWindowHandled, which then returns false.
    const bool opened = patientWindowHandled(hub_.ctx(), [&] {
        patient.ReadPatientFolder(pnr);
        patient.setTopLeft(0, 0);
        patient.Show();
        patient.SelectFlexGridRow(patient.FlexGrid, 1);
        patient.FlexGrid_SelChange();
    });
    if (!opened)
        hub_.letGoOfUnshownPatient();
    return opened;
}

bool frmMain::SearchPatient(const std::string& sSearchText) {
    bool opened = true;
    // The first callback adds each listed entry to List1. The second opens one named patient and
    // records whether that worked. Without a direct opening, opened stays true.
    records::SearchPatient(
        hub_.ctx().login.gDataPath, sSearchText,
        [this](const std::string& entry) { List1->addItem(qs(entry)); },
        [&](const std::string& pnr) { opened = openDirectly(pnr); });
    return opened;
}

void frmMain::cmdSelPat_Click() {
    AppContext& ctx = hub_.ctx();
    if (List1->count() == 0) {
        ctx.message("Det finns inga patienter i listan!\r\nAnvänd \"Sök\"-funktionen eller \"Lista alla\".",
                    Icon::Exclamation);
        return;
    }
    const QListWidgetItem* selected = List1->currentItem();
    const std::string pnr = records::PnrOfEntry(selected ? ss(selected->text()) : std::string());
    // A file gone since the list was made: the search runs again.
    const bool opened = patientWindowHandled(
        ctx,
        [&] {
            frmShowPatient& patient = hub_.showPatient();
            patient.ReadPatientFolder(pnr);
            // This window hides only after the file has loaded, so a load failure leaves the
            // search window up. Positioning, row selection and showing run inside keepAWindow.
            Hide();
            hub_.keepAWindow(*this, nullptr, [&] {
                patient.setTopLeft(0, 0);
                patient.FlexGrid.setRow(1);
                patient.FlexGrid_SelChange();
                patient.Show();
            });
        },
        {FileFault::Missing, [this] { cmdSearchPat_Click(); }});
    if (!opened)
        hub_.letGoOfUnshownPatient();
}

void frmMain::OpenNewPrescription(const std::string& pnr) {
    hub_.openNewPrescription(pnr);
}

void frmMain::OpenWebLogin(const std::string& pnr) {
    hub_.openWebLogin(pnr);
}

}  // namespace vistrel
