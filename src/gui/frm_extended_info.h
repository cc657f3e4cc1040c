/*
 * Declares the notes window: an MDI child holding its notes grid by value, a label for the status
 * of a saved note, and the hub it was created with.
 */
#pragma once

#include <string>

#include "gui/mdi_child.h"
#include "records/flex_grid.h"

class QLabel;

namespace vistrel {

class WindowHub;

// The notes window (being built).
class frmExtendedInfo : public MdiChild {
    Q_OBJECT
public:
    explicit frmExtendedInfo(WindowHub& hub);
    void Form_Load() {}
    void ReadPatientFolder(const std::string& pnr);
    void FlexGrid_SelChange() {}
    void SelectFlexGridID(const std::string&, const std::string&) {}

    grid::FlexGrid FlexGrid;
    QLabel* txtNoteSaved;

private:
    WindowHub& hub_;
};

}  // namespace vistrel
