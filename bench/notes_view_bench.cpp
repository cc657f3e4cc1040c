// Opening the notes window: its file loaded into the grid and the general
// information, row 1 chosen and its note read anew from the file. The steps
// are measured without widgets and as the window itself does them, for the
// generated patient (a few noted medicines) and for one whose every entry is
// a noted medicine of its own (a grid row each). Each iteration also runs
// the bare load of the file (bench_support.h: read, unscramble, pugixml
// parse, nothing of the program's), outside the timing, and the counter
// x_bare_load is the opening's time over the bare load's: measured side by
// side, the ratio holds on a busy machine. Then the selection of a row in
// the open window (its note panel filled), and the program's own load, each
// beside the bare load. Sizes from the command line: --entries=10000,50000.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

#include "bench_support.h"
#include "bench_support.inc"
#include "view_support.h"
#include "core/app_context.h"
#include "core/patient_file.h"
#include "core/patient_files.h"
#include "gui/windows/frm_extended_info.h"
#include "gui/windows/frm_show_patient.h"
#include "gui/windows/main_app.h"
#include "gui/widgets/text_box.h"
#include "gui/windows/window_hub.h"
#include "platform/files.h"
#include "records/medicine_grids.h"
#include "records/notes.h"

using namespace vistrel;

namespace {

struct Program {
    FixedClock clock;
    bench::QuietBoxes boxes;
    bench::NoEnd end;
    bench::NoHttp http;
    AppContext ctx{bench::scratchFolder(), clock, boxes, end, http, {}};
    Program() { ctx.login.gDataPath = bench::scratchFolder() + "/"; }
};

// The patient's number names the variant: <entries>-<every entry noted>.
std::string savedPatient(const benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const bool allNoted = state.range(1) == 1;
    const std::string pnr = "notes" + std::to_string(entries) + "-" + std::to_string(state.range(1));
    const std::string path = files::join(bench::scratchFolder(), pnr + ".xml");
    if (!files::fileExists(path)) {
        xml::Document doc = bench::makePatient(entries);
        if (allNoted) {
            int i = 0;
            for (const xml::Node& p : patient::AllProducts(doc)) {
                p.child("RegNr").setText("R" + std::to_string(i++));
                p.child("ExtendedMedicalInfo").setText("Tål inte höga doser");
            }
        }
        patient::SavePatientFile(doc, path);
    }
    return pnr;
}

// Times `open` per iteration, and the bare load of `path` beside it.
void openBesideLoad(benchmark::State& state, const std::string& path, const std::function<void()>& open) {
    bench::timeBeside(
        state, "x_bare_load", [&path] { benchmark::DoNotOptimize(bench::bareLoad(path)->first_child()); }, open);
}

// x_bare_load: the program's own load of the file over the bare load, for
// where storage alone stands.
void BM_Load(benchmark::State& state) {
    Program program;
    const std::string path = patient::PatientFilePath(program.ctx.login.gDataPath, savedPatient(state));
    openBesideLoad(state, path, [&path] {
        xml::Document doc = patient::LoadPatientFile(path);
        benchmark::DoNotOptimize(doc.root());
    });
}

// What the window does, without its widgets.
void BM_OpenNotesLogic(benchmark::State& state) {
    Program program;
    AppContext& ctx = program.ctx;
    const std::string pnr = savedPatient(state);
    grid::FlexGrid g = grid::NewNotesGrid();
    const grid::ImageList images = grid::NotesImages();
    openBesideLoad(state, patient::PatientFilePath(ctx.login.gDataPath, pnr), [&] {
        // ReadPatientFolder, the file parsed as when no window had it yet
        ctx.patientFiles.letGo();
        const patient::PatientFiles files(ctx);
        const patient::SharedDocument kept = files.load(pnr);
        const xml::Document& doc = *kept;
        grid::ResetNotesGrid(ctx, g);
        // The general information, with the patient window showing.
        benchmark::DoNotOptimize(patient::PatientField(doc, "FirstGivenName").text() + " " +
                                 patient::PatientField(doc, "FamilyName").text());
        benchmark::DoNotOptimize(records::LinesForBox(patient::PatientField(doc, "GeneralInfo").text()));
        benchmark::DoNotOptimize(records::ChangedBy(patient::PatientField(doc, "GeneralInfoBy").text(),
                                                    patient::PatientField(doc, "GeneralInfoTimestamp").text()));
        grid::FillNotesRows(g, doc, images);
        // Row 1 and FlexGrid_SelChange
        g.setRow(1);
        const patient::SharedDocument again = files.load(pnr);
        const std::string medicine = g.TextMatrix(1, grid::notes::kMedicineCol);
        if (!medicine.empty())
            benchmark::DoNotOptimize(
                records::ReadNotePanel(*again, g.TextMatrix(1, grid::notes::kIdCol), medicine).note);
    });
    state.counters["rows"] = g.Rows() - 1;
}

// The program's windows with the patient window showing `pnr`, as it is
// when the user opens the notes.
struct PatientShowing {
    std::unique_ptr<WindowHub> hub;
    PatientShowing(AppContext& ctx, const std::string& pnr) {
        hub = std::make_unique<WindowHub>(ctx, bench::quietServices());
        hub->mainWindow().show();
        frmShowPatient& patientWindow = hub->showPatient();
        patientWindow.ReadPatientFolder(pnr);
        patientWindow.Show();
    }
};

// The window itself, its grid drawn by the view, with the patient window
// showing as it is when the user opens the notes (its file loaded).
void BM_OpenNotesWindow(benchmark::State& state) {
    bench::viewApp();
    Program program;
    const std::string pnr = savedPatient(state);
    PatientShowing windows(program.ctx, pnr);
    frmExtendedInfo& window = windows.hub->extendedInfo();
    openBesideLoad(state, patient::PatientFilePath(program.ctx.login.gDataPath, pnr), [&] {
        window.ReadPatientFolder(pnr);
        window.FlexGrid.setRow(1);
        window.FlexGrid_SelChange();
    });
    state.counters["rows"] = window.FlexGrid.Rows() - 1;
}

std::string longLine(const benchmark::State& state) {
    std::string note;
    while (note.size() < static_cast<std::size_t>(state.range(0)))
        note += state.range(1) == 1 ? "tål inte " : "xxxxxxxx";
    note.resize(static_cast<std::size_t>(state.range(0)));
    return note;
}

// A note of one line shown in a note box and drawn: what keeps the window
// busy when a long note is opened. range(0) characters, in words when
// range(1) is 1, one unbroken word otherwise.
void BM_ShowLongNote(benchmark::State& state) {
    bench::viewApp();
    const std::string note = longLine(state);
    TextBox box;
    box.resize(750, 82);
    box.show();
    for (auto _ : state) {
        box.setTextByProgram(note);
        benchmark::DoNotOptimize(box.grab());
        state.PauseTiming();
        box.setTextByProgram("");
        state.ResumeTiming();
    }
}

// The notes window opened on a patient whose one noted medicine has a note
// of range(0) characters in one line (in words when range(1) is 1).
void BM_OpenNotesWindowOnALongNote(benchmark::State& state) {
    bench::viewApp();
    Program program;
    const std::string pnr = "longnote" + std::to_string(state.range(0)) + "-" + std::to_string(state.range(1));
    const std::string path = patient::PatientFilePath(program.ctx.login.gDataPath, pnr);
    const std::string note = longLine(state);
    xml::Document doc = bench::makePatient(10);
    patient::AllProducts(doc).front().child("ExtendedMedicalInfo").setText(note);
    patient::SavePatientFile(doc, path);
    PatientShowing windows(program.ctx, pnr);
    frmExtendedInfo& window = windows.hub->extendedInfo();
    window.show();
    for (auto _ : state) {
        window.ReadPatientFolder(pnr);
        window.FlexGrid.setRow(1);
        window.FlexGrid_SelChange();
        benchmark::DoNotOptimize(window.grab());
    }
}

// A row chosen in the open notes window, the rows taken in turn.
void BM_NotesRowSelection(benchmark::State& state) {
    bench::viewApp();
    Program program;
    const std::string pnr = savedPatient(state);
    PatientShowing windows(program.ctx, pnr);
    frmExtendedInfo& window = windows.hub->extendedInfo();
    window.ReadPatientFolder(pnr);
    const int rows = window.FlexGrid.Rows() - 1;
    int row = 0;
    openBesideLoad(state, patient::PatientFilePath(program.ctx.login.gDataPath, pnr), [&] {
        window.FlexGrid.setRow(row % rows + 1);
        window.FlexGrid_SelChange();
        ++row;
    });
    state.counters["rows"] = rows;
}

void registerAll(const std::vector<int>& sizes) {
    auto sized = [&sizes](benchmark::internal::Benchmark* b) {
        for (int n : sizes)
            for (int allNoted : {0, 1})
                b->Args({n, allNoted});
        b->Unit(benchmark::kMicrosecond);
    };
    sized(benchmark::RegisterBenchmark("BM_Load", BM_Load));
    sized(benchmark::RegisterBenchmark("BM_OpenNotesLogic", BM_OpenNotesLogic));
    sized(benchmark::RegisterBenchmark("BM_OpenNotesWindow", BM_OpenNotesWindow));
    sized(benchmark::RegisterBenchmark("BM_NotesRowSelection", BM_NotesRowSelection));
}

}  // namespace

BENCHMARK(BM_OpenNotesWindowOnALongNote)
    ->ArgsProduct({{300000, 5000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ShowLongNote)
    ->ArgsProduct({{300000, 1000000, 5000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
VISTREL_BENCHMARK_MAIN_SIZED(registerAll, 10000, 50000)
