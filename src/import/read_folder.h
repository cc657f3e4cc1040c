#pragma once

#include "core/app_context.h"

namespace vistrel::import {

// One scan of the incoming folder: imports every message file, deletes the
// imported ones and sets aside those without a personal identity number.
// True when at least one message was imported and deleted. Every error
// reaches the caller.
bool ReadFolder(AppContext& ctx);

}  // namespace vistrel::import
