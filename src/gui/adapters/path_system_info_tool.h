#pragma once

#include <string>
#include <vector>

#include "core/system_info.h"

namespace vistrel {

// Looks for one of the usual desktop system-information tools in the given
// folders, or on the search path when none are given.
class PathSystemInfoTool : public SystemInfoTool {
public:
    explicit PathSystemInfoTool(std::vector<std::string> folders = {});
    std::string locate() override;
    bool start(const std::string& path) override;

    // The names looked for, best first.
    static const std::vector<std::string>& knownTools();

private:
    std::vector<std::string> folders_;
};

}  // namespace vistrel
