#include "gui/frm_medical_note.h"

#include "gui/window_hub.h"

namespace vistrel {

frmMedicalNote::frmMedicalNote(WindowHub& hub) : QDialog(hub.dialogOwner()), hub_(hub) {}

}  // namespace vistrel
