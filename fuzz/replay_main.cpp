// The fuzz targets without libFuzzer: every file under the folders named on
// the command line (seeds and saved reproducers) is fed to the target once,
// in name order. A broken property aborts, naming the input.
//
// Each input runs on a stack of the size scripts/fuzz.sh gives the fuzzer:
// small, so that a walk by recursion over a document's nesting runs out at
// a few thousand levels, a depth that seeds of tens of kilobytes reach.
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr std::size_t kStackBytes = 256 * 1024;

void runOnSmallStack(const std::string& bytes) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStackBytes);
    pthread_t thread;
    const auto run = [](void* input) -> void* {
        const std::string& b = *static_cast<const std::string*>(input);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
        return nullptr;
    };
    if (pthread_create(&thread, &attr, run, const_cast<std::string*>(&bytes)) != 0) {
        std::fprintf(stderr, "no thread for the input\n");
        std::abort();
    }
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path given(argv[i]);
        if (std::filesystem::is_directory(given)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(given))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
        } else if (std::filesystem::is_regular_file(given)) {
            inputs.push_back(given);
        } else {
            std::fprintf(stderr, "no such file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    for (const auto& input : inputs) {
        std::fprintf(stderr, "%s\n", input.c_str());
        std::ifstream in(input, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        runOnSmallStack(bytes);
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    // No input at all means the folders were given wrong.
    return inputs.empty() ? 1 : 0;
}
