// Load and save of whole patient files of the sizes given
// (--entries=10000,50000; 100, 1000 and 10,000 when none are), each beside
// its bare floor (bench_support.h): the bare load of the same file, the bare
// safe replace of the same document. Each counter's name says its floor. The
// bare pugixml parse and serialise of the same clear text in memory show how
// much of each floor is pugixml's alone.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>
#include <sstream>

#include "bench_support.h"
#include "bench_support.inc"
#include "core/module1.h"
#include "core/patient_file.h"
#include "platform/files.h"

using namespace vistrel;

namespace {

std::string pathFor(int entries) {
    return files::join(bench::scratchFolder(), "p" + std::to_string(entries) + ".xml");
}

// x_bare_load: the program's load (read, unscramble, TABs removed, parse,
// checks) over the bare load of the same file.
void BM_LoadPatientFile(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const std::string path = pathFor(entries);
    patient::SavePatientFile(bench::makePatient(entries), path);
    bench::timeBeside(
        state, "x_bare_load", [&path] { benchmark::DoNotOptimize(bench::bareLoad(path)->first_child()); },
        [&path] {
            xml::Document doc = patient::LoadPatientFile(path);
            benchmark::DoNotOptimize(doc.root());
        });
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(files::readAllBytes(path).size()));
}

// x_bare_replace: the program's save over the bare safe replace of the same
// document, both on the same file.
void BM_SavePatientFile(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const std::string path = pathFor(entries);
    const xml::Document doc = bench::makePatient(entries);
    patient::SavePatientFile(doc, path);
    const std::unique_ptr<pugi::xml_document> bare = bench::bareLoad(path);
    bench::timeBeside(
        state, "x_bare_replace", [&] { bench::bareSafeReplace(*bare, path); },
        [&] { patient::SavePatientFile(doc, path); });
}

// pugixml alone, parsing and serialising the same (clear) text in memory.
void BM_BarePugixmlParse(benchmark::State& state) {
    const std::string text = bench::makePatient(static_cast<int>(state.range(0))).xml();
    for (auto _ : state) {
        pugi::xml_document doc;
        doc.load_buffer(text.data(), text.size());
        benchmark::DoNotOptimize(doc.first_child());
    }
}

void BM_BarePugixmlSerialise(benchmark::State& state) {
    const std::string text = bench::makePatient(static_cast<int>(state.range(0))).xml();
    pugi::xml_document doc;
    doc.load_buffer(text.data(), text.size());
    for (auto _ : state) {
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw);
        benchmark::DoNotOptimize(out.str().size());
    }
}

void registerAll(const std::vector<int>& sizes) {
    bench::atSizes(sizes, {benchmark::RegisterBenchmark("BM_LoadPatientFile", BM_LoadPatientFile),
                           benchmark::RegisterBenchmark("BM_SavePatientFile", BM_SavePatientFile),
                           benchmark::RegisterBenchmark("BM_BarePugixmlParse", BM_BarePugixmlParse),
                           benchmark::RegisterBenchmark("BM_BarePugixmlSerialise", BM_BarePugixmlSerialise)});
}

}  // namespace

VISTREL_BENCHMARK_MAIN_SIZED(registerAll, 100, 1000, 10000)
