/*
 * Helpers that let fuzz targets snapshot, clear and write files in a scratch folder; a failed
 * write aborts through fail, so the run reports the input.
 */
#include "fuzz_support.h"

#include <fstream>
#include <sstream>

namespace vistrel::fuzz {

std::map<std::string, std::string> folderContent(const std::string& folder) {
    std::map<std::string, std::string> out;
    // Keys are bare file names, so the map orders entries by name.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        out[entry.path().filename().string()] = bytes.str();
    }
    return out;
}

void emptyFolder(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove_all(entry.path());
}

void writeBytes(const std::string& path, std::string_view bytes) {
    // The trunc flag makes a shorter write drop every older byte.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        fail("a scratch file can be written", path);
}

}  // namespace vistrel::fuzz
