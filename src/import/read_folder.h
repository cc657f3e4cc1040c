#pragma once

#include <string>
#include <string_view>

#include "core/app_context.h"

namespace vistrel::import {

// One scan of the incoming folder: imports every message file, deletes the
// imported ones and sets aside those without a personal identity number.
// True when at least one message was imported and deleted. Every error
// reaches the caller. A message whose import failed through its own fault
// or its patient file's is set aside first, so it cannot stop the program
// again at every later scan, and the error reported names where it went;
// but only once it has stood still: one that may still be being written
// stays, unreported, and the scan goes on. One whose import failed through
// a fault of the machine (AppError::systemFault) stays for the next start.
// A message whose patient file another program is changing
// (errPatientFileInUse) stays too, without waiting and without an error, and
// the scan goes on with the next message. Freed memory is handed back to
// the system at the end.
bool ReadFolder(AppContext& ctx);

// <Error folder><short date>_<long time>_<name>, every ':' removed from the
// date and time.
std::string SetAsideName(const AppContext& ctx, const std::string& fileName);

}  // namespace vistrel::import
