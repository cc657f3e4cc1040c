/*
 * Derives every program path from programFolder with files::join. The folders end in files::kSep
 * so names can be appended directly, and settingsPath builds on systemFolder.
 */
#include "core/app_context.h"

#include "platform/files.h"

namespace vistrel {

std::string AppContext::systemFolder() const {
    return files::join(programFolder, "System");
}

std::string AppContext::settingsPath() const {
    return files::join(systemFolder(), "Settings.xml");
}

std::string AppContext::inFolder() const {
    return files::join(programFolder, "in") + files::kSep;
}

std::string AppContext::errorFolder() const {
    return files::join(programFolder, "Error") + files::kSep;
}

std::string AppContext::defaultDataPath() const {
    return files::join(programFolder, "data") + files::kSep;
}

}  // namespace vistrel
