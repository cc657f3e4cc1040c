// Load and save of whole patient files, next to a bare pugixml parse and
// serialise of the same text: the floor that whole-file storage allows.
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

void BM_LoadPatientFile(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const std::string path = pathFor(entries);
    patient::SavePatientFile(bench::makePatient(entries), path);
    for (auto _ : state) {
        xml::Document doc = patient::LoadPatientFile(path);
        benchmark::DoNotOptimize(doc.root());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(files::readAllBytes(path).size()));
}

void BM_SavePatientFile(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const std::string path = pathFor(entries);
    xml::Document doc = bench::makePatient(entries);
    for (auto _ : state)
        patient::SavePatientFile(doc, path);
}

// The floor: pugixml parsing and serialising the same (clear) text in memory.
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

}  // namespace

BENCHMARK(BM_LoadPatientFile)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SavePatientFile)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BarePugixmlParse)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BarePugixmlSerialise)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
VISTREL_BENCHMARK_MAIN()
