/*
 * Builds the window that lists a patient's hypersensitivity history in a grid and fills it from
 * the patient's file. listHistory resets the grid, puts the patient's name in the frame's title
 * and fills the rows for one registration number. Failures are reported through handled with the
 * grid's structure-failure text. The window can be shown modeless or modal, and only Återgå or the
 * window's close button unloads it, through the hub.
 */
#include "gui/frm_allergic_history.h"

#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>

#include "core/patient_files.h"
#include "core/reports.h"
#include "gui/flex_grid_view.h"
#include "gui/look.h"
#include "gui/twips.h"
#include "gui/window_hub.h"
#include "records/history_grid.h"
#include "records/notes.h"

namespace vistrel {

namespace {

// The columns are narrow for their texts: a date and a reason of some 58
// characters a line fit where a condensed face is installed.
QFont narrowSans(double points) {
    QFont f = verdana(points);
    // The families are tried in order; the last two keep a usable face where no condensed one is
    // installed.
    f.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans Narrow"),
                   QStringLiteral("Arial Narrow"), QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    return f;
}

}  // namespace

frmAllergicHistory::frmAllergicHistory(WindowHub& hub)
    : QDialog(hub.dialogOwner(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                                     Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                     Qt::WindowCloseButtonHint),
      FlexGrid(grid::NewHistoryGrid()),
      hub_(hub) {
    setWindowTitle(QStringLiteral("Vistrel"));
    setWindowIcon(QIcon(QStringLiteral(":/vistrel.png")));
    setFixedSize(px(8280), px(6000));
    setFont(msSansSerif(8.25));
    paintBackground(this, Qt::white);

    Frame1 = new QGroupBox(this);
    paintBackground(Frame1, Qt::white);
    // The frame leaves 56 pixels below it for the button row.
    Frame1->setGeometry(8, 6, width() - 16, height() - 56);
    // Nothing is chosen in this list: no cell is drawn selected.
    FlexGrid.setHighLight(0);
    FlexGridCtl = new FlexGridView(FlexGrid, Frame1);
    FlexGridCtl->setFont(narrowSans(8.25));
    FlexGridCtl->setGeometry(10, 22, Frame1->width() - 20, Frame1->height() - 32);

    cmdBack = new QPushButton(QStringLiteral("Återgå"), this);
    cmdBack->setGeometry(width() - 8 - 100, height() - 40, 100, 28);
    cmdBack->setDefault(true);
    // Tab goes from the button to the grid; focus starts on the default button, so Enter returns
    // at once.
    setTabOrder(cmdBack, FlexGridCtl);
    cmdBack->setFocus();
    connect(cmdBack, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
}

frmAllergicHistory::~frmAllergicHistory() = default;

void frmAllergicHistory::listHistory(const std::string& pPnr, const std::string& RegNr,
                                     const std::string& pName) {
    AppContext& ctx = hub_.ctx();
    handled(ctx, ReportForm::FixedText, [&] {
        const patient::PatientFiles files(ctx);
        files.find(pPnr);  // a missing file raises before the grid is touched
        grid::ResetHistoryGrid(ctx, FlexGrid);
        Frame1->setTitle(qs("Historik för överkänslighet: " + pName));
        grid::FillHistoryRows(FlexGrid, *files.load(pPnr), RegNr);
    }, grid::kStructureFailureText);
}

void frmAllergicHistory::ShowModeless() {
    show();
    raise();
    activateWindow();
}

void frmAllergicHistory::ShowModal() {
    // A modal request for a window already on screen only brings it forward instead of entering
    // exec a second time.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    exec();
}

void frmAllergicHistory::cmdBack_Click() {
    hub_.unloadHistory();
}

// Closing from the title bar takes the same path as Återgå, so the hub unloads the window either
// way.
void frmAllergicHistory::reject() {
    cmdBack_Click();
}

void frmAllergicHistory::keyPressEvent(QKeyEvent* event) {
    // No cancel button: Escape does not close the window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Other keys keep QDialog's handling, including Enter on the default button.
    QDialog::keyPressEvent(event);
}

}  // namespace vistrel
