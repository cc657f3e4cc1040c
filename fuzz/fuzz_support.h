#pragma once

// What the fuzz targets share. A target checks properties of what it is
// fed; a broken property aborts, so libFuzzer (and the replay) reports the
// input that broke it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "core/app_context.h"
#include "platform/clock.h"

namespace vistrel::fuzz {

[[noreturn]] inline void fail(const char* property, const std::string& detail = {}) {
    std::fprintf(stderr, "property broken: %s\n%s\n", property, detail.c_str());
    std::abort();
}

inline void require(bool holds, const char* property, const std::string& detail = {}) {
    if (!holds)
        fail(property, detail);
}

inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of the run's own, on a memory file system when there is one:
// saves flush to disk, which would make every run wait for it. Removed at
// the end of the run.
class Scratch {
public:
    Scratch() {
        const std::filesystem::path bases[] = {"/dev/shm", std::filesystem::temp_directory_path()};
        for (const std::filesystem::path& base : bases) {
            std::string tmpl = (base / "vistrel-fuzz-XXXXXX").string();
            if (::mkdtemp(tmpl.data())) {
                path_ = tmpl;
                return;
            }
        }
        fail("a scratch folder can be made");
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Every file directly in a folder, name to content.
std::map<std::string, std::string> folderContent(const std::string& folder);
// Removes every file directly in a folder.
void emptyFolder(const std::string& folder);
void writeBytes(const std::string& path, std::string_view bytes);

// Services the import needs and the targets do not use.
struct QuietServices : MessageBoxes, ProgramEnd, HttpClient {
    Answer show(const std::string&, const std::string&, Icon, Buttons) override { return Answer::Ok; }
    void end() override {}
    bool ended() const override { return false; }
    HttpResponse post(const std::string&, const std::string&) override { return {}; }
};

}  // namespace vistrel::fuzz
