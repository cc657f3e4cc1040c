#pragma once

#include <string>

#include "core/app_context.h"

namespace vistrel {

// Finds and starts the system's system-information program.
class SystemInfoTool {
public:
    virtual ~SystemInfoTool() = default;
    // The full path of the program, empty when this system has none.
    virtual std::string locate() = 0;
    // Starts it on its own, outliving this program; false when it did not start.
    virtual bool start(const std::string& path) = 0;
};

// Starts the tool, or says that there is none.
void StartSysInfo(AppContext& ctx, SystemInfoTool& tool);

}  // namespace vistrel
