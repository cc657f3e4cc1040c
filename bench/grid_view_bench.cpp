// The medication grid on screen: a fill of a long list with the view
// attached (the view follows in one reset), then the first paint of it.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <QApplication>
#include <QPixmap>

#include "bench_support.h"
#include "bench_support.inc"
#include "view_support.h"
#include "core/patient_file.h"
#include "gui/widgets/flex_grid_view.h"
#include "records/medicine_grids.h"

using namespace vistrel;

namespace {

void BM_MedicationGridFillWithView(benchmark::State& state) {
    bench::viewApp();
    const xml::Document doc = bench::makePatient(static_cast<int>(state.range(0)));
    grid::FlexGrid g = grid::NewMedicationGrid();
    const grid::ImageList images = grid::MedicationImages();
    FlexGridView view(g);
    view.resize(800, 400);
    view.show();
    for (auto _ : state) {
        g.Clear();
        grid::CreateMedicationGridStructure(g);
        grid::FillMedicationRows(g, doc, images, true);
        benchmark::DoNotOptimize(view.grab().size());
    }
}

}  // namespace

BENCHMARK(BM_MedicationGridFillWithView)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
namespace {
// Rows appended one by one from outside a fill, each reported to the view.
void BM_UnbatchedAppendsWithView(benchmark::State& state) {
    bench::viewApp();
    for (auto _ : state) {
        grid::FlexGrid g = grid::NewMedicationGrid();
        FlexGridView view(g);
        view.resize(800, 400);
        view.show();
        for (int i = 0; i < state.range(0); ++i) {
            g.AddItem("");
            g.setRow(g.Rows() - 1);
            g.setCol(3);
            g.setText("x");
        }
        benchmark::DoNotOptimize(view.grab().size());
    }
}
}  // namespace
BENCHMARK(BM_UnbatchedAppendsWithView)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
VISTREL_BENCHMARK_MAIN()
