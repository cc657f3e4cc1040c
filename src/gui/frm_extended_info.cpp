/*
 * Builds the notes window as an MDI child of the hub's MDI area, with its notes grid made by
 * NewNotesGrid and a label for a saved note.
 */
#include "gui/frm_extended_info.h"

#include <QLabel>

#include "gui/window_hub.h"
#include "records/medicine_grids.h"

namespace vistrel {

frmExtendedInfo::frmExtendedInfo(WindowHub& hub)
    : MdiChild(hub.mdiArea(), 11910, 8250), FlexGrid(grid::NewNotesGrid()), hub_(hub) {
    txtNoteSaved = new QLabel(this);
}

void frmExtendedInfo::ReadPatientFolder(const std::string&) {}

}  // namespace vistrel
