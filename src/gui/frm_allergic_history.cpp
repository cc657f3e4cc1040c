#include "gui/frm_allergic_history.h"

#include "gui/window_hub.h"

namespace vistrel {

frmAllergicHistory::frmAllergicHistory(WindowHub& hub) : QDialog(hub.dialogOwner()), hub_(hub) {}

}  // namespace vistrel
