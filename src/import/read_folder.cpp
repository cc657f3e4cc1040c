#include "import/read_folder.h"

namespace vistrel::import {

bool ReadFolder(AppContext&) {
    return false;  // the scan lands with the import
}

}  // namespace vistrel::import
