// The patient window on a patient of 100, 1,000 and 10,000 entries: opening
// it by the list road (load, grid filled, row 1, its details) and taking a
// medicine out (toggle, save, reload), each beside the load (and save) of
// the same file alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include <QApplication>

#include "bench_support.h"
#include "bench_support.inc"
#include "view_support.h"
#include "core/patient_file.h"
#include "gui/windows/frm_show_patient.h"
#include "gui/windows/window_hub.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/http.h"

using namespace vistrel;

namespace {

// A program folder with one patient file of `entries` entries.
struct Setup {
    explicit Setup(int entries)
        : folder(bench::scratchFolder() + "/window-" + std::to_string(entries)),
          ctx{folder, clock, boxes, end, http, {}} {
        bench::viewApp();
        std::filesystem::create_directories(folder);
        ctx.login.gDataPath = folder + "/";
        ctx.login.gSignature = "Dr Bench";
        path = patient::PatientFilePath(ctx.login.gDataPath, kPnr);
        xml::Document doc = bench::makePatient(entries);
        patient::PatientField(doc, "Pnr").setText(kPnr);
        patient::SavePatientFile(doc, path);
        hub = std::make_unique<WindowHub>(ctx, bench::quietServices());
    }
    ~Setup() {
        hub.reset();
        std::filesystem::remove_all(folder);
    }
    static constexpr const char* kPnr = "191212121212";
    std::string folder;
    SystemClock clock;
    bench::QuietBoxes boxes;
    bench::NoEnd end;
    bench::NoHttp http;
    AppContext ctx;
    std::string path;
    std::unique_ptr<WindowHub> hub;
};

void BM_LoadAlone(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(patient::LoadPatientFile(s.path));
}

void BM_LoadAndSaveAlone(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    for (auto _ : state)
        patient::SavePatientFile(patient::LoadPatientFile(s.path), s.path);
}

// x_load: the road's time over a plain load of the same file, side by side.
void BM_OpenByTheListRoad(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    frmShowPatient& w = s.hub->showPatient();
    bench::timeBeside(
        state, "x_load", [&s] { benchmark::DoNotOptimize(patient::LoadPatientFile(s.path)); },
        [&w] {
            w.ReadPatientFolder(Setup::kPnr);
            w.FlexGrid.setRow(1);
            w.FlexGrid_SelChange();
        });
}

// The two halves of the road: the load with the grid filled, and the
// details of row 1 read anew from the file.
void BM_ReadPatientFolder(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    frmShowPatient& w = s.hub->showPatient();
    for (auto _ : state)
        w.ReadPatientFolder(Setup::kPnr);
}

void BM_SelChange(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    frmShowPatient& w = s.hub->showPatient();
    w.ReadPatientFolder(Setup::kPnr);
    w.FlexGrid.setRow(1);
    for (auto _ : state)
        w.FlexGrid_SelChange();
}

void BM_TakeOutAndPutBack(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    frmShowPatient& w = s.hub->showPatient();
    w.ReadPatientFolder(Setup::kPnr);
    const std::string id = w.FlexGrid.TextMatrix(1, 7);
    // x_loadsave: one toggle with its reload over a plain load and save.
    bench::timeBeside(
        state, "x_loadsave",
        [&s] { patient::SavePatientFile(patient::LoadPatientFile(s.path), s.path); },
        [&w, &id] { w.updateMedicalList(id, Setup::kPnr); });
}

}  // namespace

BENCHMARK(BM_LoadAlone)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenByTheListRoad)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPatientFolder)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelChange)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndSaveAlone)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeOutAndPutBack)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

VISTREL_BENCHMARK_MAIN();
