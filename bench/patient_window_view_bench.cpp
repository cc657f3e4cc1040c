// The patient window on a patient of the sizes given (--entries=10000,50000):
// opening it by the list road (load, grid filled, row 1, its details) and
// taking a medicine out (toggle, save, reload, the medicine note read), each
// beside the load (and save) of the same file alone; and the memory the
// program holds after a take-out beside what it holds with the window open.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include <QApplication>

#include "bench_support.h"
#include "bench_support.inc"
#include "view_support.h"
#include "core/patient_file.h"
#include "core/patient_files.h"
#include "gui/windows/frm_medical_note.h"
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
            // Opened from the search window: no window has the file yet.
            patient::PatientFiles::forgetLoaded();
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
    for (auto _ : state) {
        patient::PatientFiles::forgetLoaded();
        w.ReadPatientFolder(Setup::kPnr);
    }
}

void BM_SelChange(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    frmShowPatient& w = s.hub->showPatient();
    w.ReadPatientFolder(Setup::kPnr);
    w.FlexGrid.setRow(1);
    for (auto _ : state)
        w.FlexGrid_SelChange();
}

// What a click on a ticked box does, the note window's showing aside.
void takeOut(frmShowPatient& w, const std::string& id, WindowHub& hub) {
    w.updateMedicalList(id, Setup::kPnr);
    hub.medicalNote().ReadPatientFile(id, Setup::kPnr);
    w.SelectFlexGridID(id);
}

// x_loadsave: a take-out with its reload and the medicine note over a plain
// load and save; the medicine goes back in outside the timing. The plain
// save writes a file beside the patient's: a save of the patient's own file
// would be another program's change, which the take-out must parse anew.
void BM_TakeOut(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    frmShowPatient& w = s.hub->showPatient();
    w.ReadPatientFolder(Setup::kPnr);
    const std::string id = w.FlexGrid.TextMatrix(1, 7);
    const std::string beside = s.folder + "/beside.xml";
    bench::timeBeside(
        state, "x_loadsave",
        [&s, &beside] { patient::SavePatientFile(patient::LoadPatientFile(s.path), beside); },
        [&] { takeOut(w, id, *s.hub); },
        [&] {
            w.updateMedicalList(id, Setup::kPnr);
            w.SelectFlexGridID(id);
        });
}

// Run alone (--benchmark_filter=Memory) so no other benchmark's memory
// counts: what the process holds with the window open, after one take-out,
// and the ratio of the two.
void BM_MemoryAfterTakeOut(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    frmShowPatient& w = s.hub->showPatient();
    double open = 0;
    double after = 0;
    for (auto _ : state) {
        w.ReadPatientFolder(Setup::kPnr);
        w.FlexGrid.setRow(1);
        w.FlexGrid_SelChange();
        open = static_cast<double>(bench::residentBytes());
        const std::string id = w.FlexGrid.TextMatrix(1, 7);
        takeOut(w, id, *s.hub);
        after = static_cast<double>(bench::residentBytes());
        state.PauseTiming();
        w.updateMedicalList(id, Setup::kPnr);
        state.ResumeTiming();
    }
    state.counters["open_MB"] = open / (1 << 20);
    state.counters["after_MB"] = after / (1 << 20);
    state.counters["x_open"] = after / open;
}

void registerAll(const std::vector<int>& sizes) {
    auto sized = [&sizes](benchmark::internal::Benchmark* b) {
        for (int n : sizes)
            b->Arg(n);
        b->Unit(benchmark::kMillisecond);
    };
    sized(benchmark::RegisterBenchmark("BM_MemoryAfterTakeOut", BM_MemoryAfterTakeOut)->Iterations(1));
    sized(benchmark::RegisterBenchmark("BM_LoadAlone", BM_LoadAlone));
    sized(benchmark::RegisterBenchmark("BM_OpenByTheListRoad", BM_OpenByTheListRoad));
    sized(benchmark::RegisterBenchmark("BM_ReadPatientFolder", BM_ReadPatientFolder));
    sized(benchmark::RegisterBenchmark("BM_SelChange", BM_SelChange));
    sized(benchmark::RegisterBenchmark("BM_LoadAndSaveAlone", BM_LoadAndSaveAlone));
    sized(benchmark::RegisterBenchmark("BM_TakeOut", BM_TakeOut));
}

}  // namespace

VISTREL_BENCHMARK_MAIN_SIZED(registerAll, 10000, 50000)
