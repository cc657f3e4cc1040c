// Loading a patient file and filling the medicine grids from it, for lists
// of the lengths given (--entries=10000,50000; 100, 1000 and 10,000 when
// none are), each beside the bare load of the same file (bench_support.h:
// read, unscramble, pugixml parse, nothing of the program's); the counter
// x_bare_load is the time over the bare load's. The fills should add little
// to the load and grow with the list as the load does. The equal-ATC rule
// and the noted-products selection are measured alone as well, the latter
// next to the XPath query it replaces.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bench_support.inc"
#include "core/patient_file.h"
#include "platform/files.h"
#include "records/grid_rules.h"
#include "records/medicine_grids.h"

using namespace vistrel;

namespace {

std::string savedPatient(int entries) {
    const std::string path = files::join(bench::scratchFolder(), "grid" + std::to_string(entries) + ".xml");
    if (!files::fileExists(path))
        patient::SavePatientFile(bench::makePatient(entries), path);
    return path;
}

// Times `work` per iteration, and the bare load of `path` beside it.
void besideBareLoad(benchmark::State& state, const std::string& path, const std::function<void()>& work) {
    bench::timeBeside(
        state, "x_bare_load", [&path] { benchmark::DoNotOptimize(bench::bareLoad(path)->first_child()); }, work);
}

// x_bare_load: the program's own load over the bare load.
void BM_LoadOnly(benchmark::State& state) {
    const std::string path = savedPatient(static_cast<int>(state.range(0)));
    besideBareLoad(state, path, [&path] {
        xml::Document doc = patient::LoadPatientFile(path);
        benchmark::DoNotOptimize(doc.root());
    });
}

// Every product listed: the current ones, then those taken out.
void BM_LoadAndMedicationGrid(benchmark::State& state) {
    const std::string path = savedPatient(static_cast<int>(state.range(0)));
    grid::FlexGrid g = grid::NewMedicationGrid();
    const grid::ImageList images = grid::MedicationImages();
    besideBareLoad(state, path, [&] {
        xml::Document doc = patient::LoadPatientFile(path);
        g.Clear();
        grid::CreateMedicationGridStructure(g);
        grid::FillMedicationRows(g, doc, images, true);
        benchmark::DoNotOptimize(grid::AnyProductAllergic(doc));
    });
    state.counters["rows"] = g.Rows() - 1;
}

void BM_LoadAndNotesGrid(benchmark::State& state) {
    const std::string path = savedPatient(static_cast<int>(state.range(0)));
    grid::FlexGrid g = grid::NewNotesGrid();
    const grid::ImageList images = grid::NotesImages();
    besideBareLoad(state, path, [&] {
        xml::Document doc = patient::LoadPatientFile(path);
        g.Clear();
        grid::CreateNotesGridStructure(g);
        grid::FillNotesRows(g, doc, images);
    });
}

// Rows with about 200 different codes, most of them shared.
void BM_EqualAtcRule(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    grid::FlexGrid g(rows + 1, grid::medication::kCols, grid::medication::kFixedCols);
    g.setCol(grid::medication::kAtcCol);
    for (int r = 1; r <= rows; ++r) {
        g.setRow(r);
        g.setText("N02BE" + std::to_string(r % 200));
    }
    for (auto _ : state)
        grid::MarkEqualAtcRows(g, rows, grid::medication::kAtcCol);
}

// The generated patient, with a note on every entry when range(1) is 1:
// the query then compares every entry with every RegNr before it.
xml::Document notedPatient(const benchmark::State& state) {
    xml::Document doc = bench::makePatient(static_cast<int>(state.range(0)));
    if (state.range(1) == 1)
        for (const xml::Node& p : patient::AllProducts(doc))
            p.child("ExtendedMedicalInfo").setText("Tål inte höga doser");
    return doc;
}

void BM_NotedProducts(benchmark::State& state) {
    const xml::Document doc = notedPatient(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(patient::NotedProducts(doc).size());
}

void BM_NotedProductsAsQuery(benchmark::State& state) {
    const xml::Document doc = notedPatient(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            doc.selectAll("//Product[(ExtendedMedicalInfo != \"\" or Allergic = 1) and "
                          "(not(RegNr = preceding::RegNr))]")
                .size());
}

void registerAll(const std::vector<int>& sizes) {
    bench::atSizes(sizes, {benchmark::RegisterBenchmark("BM_LoadOnly", BM_LoadOnly),
                           benchmark::RegisterBenchmark("BM_LoadAndMedicationGrid", BM_LoadAndMedicationGrid),
                           benchmark::RegisterBenchmark("BM_LoadAndNotesGrid", BM_LoadAndNotesGrid)});
}

}  // namespace

BENCHMARK(BM_EqualAtcRule)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NotedProducts)->ArgsProduct({{100, 1000, 10000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NotedProductsAsQuery)->ArgsProduct({{100, 1000}, {0, 1}})->Unit(benchmark::kMicrosecond);
// Up to seconds per run at 10,000 entries: measured once.
BENCHMARK(BM_NotedProductsAsQuery)->ArgsProduct({{10000}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);
VISTREL_BENCHMARK_MAIN_SIZED(registerAll, 100, 1000, 10000)
