// The patient window on a patient of the sizes given (--entries=10000,50000):
// opening it by the list road (load, grid filled, row 1, its details) and
// taking a medicine out (toggle, save, reload, the medicine note read), each
// beside the bare floor of the same file (bench_support.h): the bare load,
// and the bare load with a bare safe replace. Each counter's name says its
// floor. The program's own load and save beside the same floors show where
// storage alone stands. And the memory the program holds after a take-out
// beside what it holds with the window open, measured in a fresh process.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include "bench_support.h"
#include "bench_support.inc"
#include "view_support.h"
#include "core/patient_file.h"
#include "gui/windows/frm_medical_note.h"
#include "gui/windows/frm_show_patient.h"
#include "gui/windows/window_hub.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/http.h"

using namespace vistrel;

namespace {

constexpr const char* kPnr = "191212121212";

// A program with its windows on the data folder `folder`.
struct Program {
    explicit Program(const std::string& folder) : ctx{folder, clock, boxes, end, http, {}} {
        bench::viewApp();
        ctx.login.gDataPath = folder + "/";
        ctx.login.gSignature = "Dr Bench";
        hub = std::make_unique<WindowHub>(ctx, bench::quietServices());
    }
    ~Program() { hub.reset(); }
    SystemClock clock;
    bench::QuietBoxes boxes;
    bench::NoEnd end;
    bench::NoHttp http;
    AppContext ctx;
    std::unique_ptr<WindowHub> hub;
};

// A data folder with one patient file of `entries` entries, and the program.
struct Setup {
    explicit Setup(int entries) : folder(bench::scratchFolder() + "/window-" + std::to_string(entries)) {
        std::filesystem::create_directories(folder);
        path = patient::PatientFilePath(folder + "/", kPnr);
        beside = folder + "/beside.xml";
        xml::Document doc = bench::makePatient(entries);
        patient::PatientField(doc, "Pnr").setText(kPnr);
        patient::SavePatientFile(doc, path);
        program = std::make_unique<Program>(folder);
    }
    ~Setup() {
        program.reset();
        std::filesystem::remove_all(folder);
    }
    std::string folder;
    std::string path;
    // Where the floors save: a save of the patient's own file would be
    // another program's change, which the take-out must parse anew.
    std::string beside;
    std::unique_ptr<Program> program;
};

// The floors, as bench_support.h writes them.
void bareLoadFloor(const std::string& path) {
    benchmark::DoNotOptimize(bench::bareLoad(path)->first_child());
}

void bareLoadAndReplaceFloor(const std::string& path, const std::string& beside) {
    bench::bareSafeReplace(*bench::bareLoad(path), beside);
}

void BM_BareLoad(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    for (auto _ : state)
        bareLoadFloor(s.path);
}

// x_bare_load: the program's own load (read, unscramble, TABs removed,
// parse, checks) over the bare load.
void BM_LoadBeside(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    bench::timeBeside(
        state, "x_bare_load", [&s] { bareLoadFloor(s.path); },
        [&s] { benchmark::DoNotOptimize(patient::LoadPatientFile(s.path)); });
}

// x_bare_replace: the program's own save over the bare safe replace of the
// same document, both beside the patient's file.
void BM_SaveBeside(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    const xml::Document doc = patient::LoadPatientFile(s.path);
    const std::unique_ptr<pugi::xml_document> bare = bench::bareLoad(s.path);
    bench::timeBeside(
        state, "x_bare_replace", [&] { bench::bareSafeReplace(*bare, s.beside); },
        [&] { patient::SavePatientFile(doc, s.beside); });
}

// x_bare_load: the road's time over the bare load of the same file.
void BM_OpenByTheListRoad(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    frmShowPatient& w = s.program->hub->showPatient();
    bench::timeBeside(
        state, "x_bare_load", [&s] { bareLoadFloor(s.path); },
        [&s, &w] {
            // Opened from the search window: no window has the file yet.
            s.program->ctx.patientFiles.letGo();
            w.ReadPatientFolder(kPnr);
            w.FlexGrid.setRow(1);
            w.FlexGrid_SelChange();
        });
}

// The two halves of the road: the load with the grid filled, and the
// details of row 1 read anew from the file.
void BM_ReadPatientFolder(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    frmShowPatient& w = s.program->hub->showPatient();
    for (auto _ : state) {
        s.program->ctx.patientFiles.letGo();
        w.ReadPatientFolder(kPnr);
    }
}

void BM_SelChange(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    frmShowPatient& w = s.program->hub->showPatient();
    w.ReadPatientFolder(kPnr);
    w.FlexGrid.setRow(1);
    for (auto _ : state)
        w.FlexGrid_SelChange();
}

// What a click on a ticked box does, the note window's showing aside.
void takeOut(frmShowPatient& w, const std::string& id, WindowHub& hub) {
    w.updateMedicalList(id, kPnr);
    hub.medicalNote().ReadPatientFile(id, kPnr);
    w.SelectFlexGridID(id);
}

// x_bare_load_replace: a take-out with its reload and the medicine note over
// the bare load and bare safe replace of the same file; the medicine goes
// back in outside the timing.
void BM_TakeOut(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    WindowHub& hub = *s.program->hub;
    frmShowPatient& w = hub.showPatient();
    w.ReadPatientFolder(kPnr);
    const std::string id = w.FlexGrid.TextMatrix(1, 7);
    bench::timeBeside(
        state, "x_bare_load_replace", [&s] { bareLoadAndReplaceFloor(s.path, s.beside); },
        [&] { takeOut(w, id, hub); },
        [&] {
            w.updateMedicalList(id, kPnr);
            w.SelectFlexGridID(id);
        });
}

// The memory measure proper, in a process of its own that has done nothing
// before (so no memory an earlier step freed is at hand) on a file another
// process wrote: the window opened, one take-out, then "Välj ny patient".
// Writes the resident bytes of the three moments to stdout.
int measureMemory(const std::string& folder) {
    Program program(folder);
    frmShowPatient& w = program.hub->showPatient();
    w.ReadPatientFolder(kPnr);
    w.Show();
    w.FlexGrid.setRow(1);
    w.FlexGrid_SelChange();
    const std::size_t open = bench::residentBytes();
    takeOut(w, w.FlexGrid.TextMatrix(1, 7), *program.hub);
    const std::size_t after = bench::residentBytes();
    w.cmdNyPatient_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::size_t left = bench::residentBytes();
    std::printf("%zu %zu %zu\n", open, after, left);
    return 0;
}

constexpr const char kMemoryFlag[] = "--measure-memory-in=";

// x_open: memory after a take-out over memory with the window open, from a
// fresh run of this program on the folder (measureMemory); left_MB what the
// program holds once the patient is left.
void BM_MemoryAfterTakeOut(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    double open = 0;
    double after = 0;
    double left = 0;
    for (auto _ : state) {
        const std::string flag = kMemoryFlag + s.folder;
        int out[2];
        if (::pipe(out) != 0)
            std::abort();
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execl("/proc/self/exe", "patient_window_view_bench", flag.c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        ::close(out[1]);
        char line[128] = {};
        std::size_t got = 0;
        for (ssize_t n; got + 1 < sizeof line && (n = ::read(out[0], line + got, sizeof line - 1 - got)) > 0;)
            got += static_cast<std::size_t>(n);
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::size_t o = 0, a = 0, l = 0;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(line, "%zu %zu %zu", &o, &a, &l) != 3) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        open = static_cast<double>(o);
        after = static_cast<double>(a);
        left = static_cast<double>(l);
    }
    state.counters["open_MB"] = open / (1 << 20);
    state.counters["after_MB"] = after / (1 << 20);
    state.counters["left_MB"] = left / (1 << 20);
    state.counters["x_open"] = after / open;
}

void registerAll(const std::vector<int>& sizes) {
    auto sized = [&sizes](benchmark::internal::Benchmark* b) {
        for (int n : sizes)
            b->Arg(n);
        b->Unit(benchmark::kMillisecond);
    };
    sized(benchmark::RegisterBenchmark("BM_MemoryAfterTakeOut", BM_MemoryAfterTakeOut)->Iterations(1));
    sized(benchmark::RegisterBenchmark("BM_BareLoad", BM_BareLoad));
    sized(benchmark::RegisterBenchmark("BM_LoadBeside", BM_LoadBeside));
    sized(benchmark::RegisterBenchmark("BM_SaveBeside", BM_SaveBeside));
    sized(benchmark::RegisterBenchmark("BM_OpenByTheListRoad", BM_OpenByTheListRoad));
    sized(benchmark::RegisterBenchmark("BM_ReadPatientFolder", BM_ReadPatientFolder));
    sized(benchmark::RegisterBenchmark("BM_SelChange", BM_SelChange));
    sized(benchmark::RegisterBenchmark("BM_TakeOut", BM_TakeOut));
}

}  // namespace

int main(int argc, char** argv) {
    // The allocator as the program sets it, in the measuring process too.
    vistrel::tuneAllocator();
    if (argc == 2 && std::strncmp(argv[1], kMemoryFlag, sizeof kMemoryFlag - 1) == 0)
        return measureMemory(argv[1] + sizeof kMemoryFlag - 1);
    registerAll(vistrel::bench::takeSizes(argc, argv, {10000, 50000}));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
