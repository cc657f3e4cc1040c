/*
 * Lists one medicine's hypersensitivity history from a patient file in a grid. listHistory checks
 * that the file exists, resets the grid, titles the frame with the given name and fills the rows
 * for the given RegNr. All of this runs inside handled, so a failure is reported with
 * grid::kStructureFailureText. The window is shown either beside its caller or modally, and both
 * the back button and the close box unload it through the hub.
 */
#include "gui/windows/frm_allergic_history.h"

#include <QGroupBox>
#include <QIcon>
#include <QPushButton>

#include "core/patient_files.h"
#include "core/reports.h"
#include "gui/widgets/flex_grid_view.h"
#include "gui/look/fonts_and_controls.h"
#include "gui/look/twips.h"
#include "gui/windows/window_hub.h"
#include "gui/windows/window_keys.h"
#include "records/history_grid.h"
#include "records/notes.h"

namespace vistrel {

namespace {

// The columns are narrow for their texts: a date and a reason of some 58
// characters a line fit where a condensed face is installed.
QFont narrowSans(double points) {
    // Keeps the point size from verdana but replaces the family list; Qt uses the first installed
    // family in this order.
    QFont f = verdana(points);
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
    // The frame keeps 120 at each side and 90 at the top; the 840 taken from the height leaves
    // room for the button row below it.
    place(Frame1, 120, 90, twips(width()) - 240, twips(height()) - 840);
    // Nothing is chosen in this list: no cell is drawn selected.
    FlexGrid.setHighLight(0);
    FlexGridCtl = new FlexGridView(FlexGrid, Frame1);
    FlexGridCtl->setFont(narrowSans(8.25));
    place(FlexGridCtl, 150, 330, twips(Frame1->width()) - 300, twips(Frame1->height()) - 480);

    cmdBack = new QPushButton(QStringLiteral("Återgå"), this);
    // Right-aligned 120 from the dialog's right edge and 600 above its bottom.
    place(cmdBack, twips(width()) - 120 - 1500, twips(height()) - 600, 1500, 420);
    // No cancel button: Escape does not close the window.
    declareKeys(*this, {.focusOrder = {cmdBack, FlexGridCtl}, .defaultButton = cmdBack});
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
        // The title shows pName, the medicine's name as the caller passes it.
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
    // A window that is already shown is only raised; otherwise exec blocks until the window
    // closes.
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

void frmAllergicHistory::reject() {
    cmdBack_Click();
}

}  // namespace vistrel
