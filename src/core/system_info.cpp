#include "core/system_info.h"

namespace vistrel {

void StartSysInfo(AppContext& ctx, SystemInfoTool& tool) {
    try {
        const std::string path = tool.locate();
        if (!path.empty() && tool.start(path))
            return;
    } catch (...) {
        // reported below like a missing tool
    }
    ctx.message("System Information Is Unavailable At This Time", Icon::None);
}

}  // namespace vistrel
