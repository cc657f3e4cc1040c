// The search window's search in a data folder of generated patient files
// (--entries=20000 files by default): a whole number (12 characters, the
// file opened by name) and the beginning of one number (11 characters, the
// folder listed and the one match read), each beside a bare listing of the
// folder's names.
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bench_support.inc"
#include "core/module1.h"
#include "core/patient_file.h"
#include "platform/text.h"
#include "records/patient_search.h"

using namespace vistrel;

namespace {

// The number of patient `i`: twelve digits ending in 0, so the first eleven
// name one patient alone.
std::string pnrOf(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "19%09d0", i);
    return text;
}

// <scratch>/search-<files>/ holding that many small patient files, written
// plainly (a safe write of each would take minutes).
std::string dataFolder(int files) {
    const std::string folder = bench::scratchFolder() + "/search-" + std::to_string(files) + "/";
    if (std::filesystem::exists(folder))
        return folder;
    std::filesystem::create_directories(folder);
    for (int i = 0; i < files; ++i) {
        xml::Document doc = bench::makePatient(3);
        patient::PatientField(doc, "Pnr").setText(pnrOf(i));
        std::string bytes = utf8ToLatin1WithReferences(doc.xml(), canEncode);
        encodeBytes(bytes);
        std::ofstream(folder + pnrOf(i) + ".xml", std::ios::binary) << bytes;
    }
    return folder;
}

// The names in the folder, nothing else asked of the system.
void bareListing(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* e = ::readdir(dir))
        names.emplace_back(e->d_name);
    ::closedir(dir);
    benchmark::DoNotOptimize(names.data());
}

void BM_BareListing(benchmark::State& state) {
    const std::string folder = dataFolder(static_cast<int>(state.range(0)));
    for (auto _ : state)
        bareListing(folder);
}

// x_list: the search's time over the bare listing's.
void searchBesideListing(benchmark::State& state, const std::string& text) {
    const std::string folder = dataFolder(static_cast<int>(state.range(0)));
    int found = 0;
    bench::timeBeside(
        state, "x_list", [&folder] { bareListing(folder); },
        [&] {
            found = 0;
            records::SearchPatient(
                folder, text, [&found](const std::string&) { ++found; },
                [&found](const std::string&) { ++found; });
        });
    state.counters["found"] = found;
}

void BM_SearchWholeNumber(benchmark::State& state) {
    searchBesideListing(state, pnrOf(static_cast<int>(state.range(0)) / 2));
}

void BM_SearchBeginningOfNumber(benchmark::State& state) {
    searchBesideListing(state, pnrOf(static_cast<int>(state.range(0)) / 2).substr(0, 11));
}

void registerAll(const std::vector<int>& sizes) {
    bench::atSizes(sizes, {benchmark::RegisterBenchmark("BM_BareListing", BM_BareListing),
                           benchmark::RegisterBenchmark("BM_SearchWholeNumber", BM_SearchWholeNumber),
                           benchmark::RegisterBenchmark("BM_SearchBeginningOfNumber", BM_SearchBeginningOfNumber)});
}

}  // namespace

VISTREL_BENCHMARK_MAIN_SIZED(registerAll, 20000)
