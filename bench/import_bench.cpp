// The import of one message of five items into patient files of growing
// length, next to the floor that whole-file storage sets: loading and saving
// the same file. The import should stay within twice the floor and grow
// with the file like the floor does.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench_support.h"
#include "bench_support.inc"
#include "core/app_context.h"
#include "core/patient_file.h"
#include "import/prescription.h"
#include "import/read_folder.h"
#include "platform/files.h"

using namespace vistrel;

namespace {

const std::string kPnr = "19121212-1212";

// Five items; two of them are medicines the file already holds, so the
// merge has older entries to mark and notes to hand on.
std::string message() {
    std::string items;
    const char* regNrs[] = {"5000", "5050", "90001", "90002", "90003"};
    for (int i = 0; i < 5; ++i) {
        items += "<PrescriptionItemDetails><PrescriptionItemId>" + std::to_string(i + 1) +
                 "</PrescriptionItemId><RegNr>" + regNrs[i] +
                 "</RegNr><Pnmn>Alvedon</Pnmn><Tknm>GlaxoSmithKline</Tknm><Berf>Tablett</Berf>"
                 "<Strnum>500</Strnum><Strenh>mg</Strenh><Atccode>N02BE01</Atccode><Forpstl>100 st</Forpstl>"
                 "<PaymentDetails><PaymentConditions><CareCoverageType>F</CareCoverageType></PaymentConditions>"
                 "</PaymentDetails><PrescribedMedicinalProduct><MedicinalProduct><ManufacturedProductId>"
                 "<ProductId>014928</ProductId></ManufacturedProductId><Package><NumberOfPackages>1"
                 "</NumberOfPackages></Package></MedicinalProduct><InstructionsForUse>"
                 "<UnstructuredInstructionsForUse><UnstructuredDosageAdmin>1 vid behov</UnstructuredDosageAdmin>"
                 "</UnstructuredInstructionsForUse></InstructionsForUse><RepeatDispensingInstructions>"
                 "<DispensingRepeatNumber>2</DispensingRepeatNumber><TimeInterval><TimeValue>30</TimeValue>"
                 "<TimeUnit>d</TimeUnit></TimeInterval></RepeatDispensingInstructions>"
                 "</PrescribedMedicinalProduct></PrescriptionItemDetails>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NewPrescriptionMessage><PrescriptionMessage>"
           "<GeneralPrescriptionMessageInformation><IdOfMessageByOriginator><IssueDateAndTimeOfMessage>"
           "2024-03-05T09:12:45</IssueDateAndTimeOfMessage></IdOfMessageByOriginator>"
           "</GeneralPrescriptionMessageInformation><MessageSender><HealthcareAgent><HealthcareParty>"
           "<HealthcarePerson><Name>Karin Lindqvist</Name></HealthcarePerson></HealthcareParty>"
           "</HealthcareAgent></MessageSender><SubjectOfCare><PatientMatchingInfo><PatientId><IdValue>" +
           kPnr +
           "</IdValue></PatientId><PersonNameDetails><StructuredPersonName><FamilyName>Andersson</FamilyName>"
           "<FirstGivenName>Åsa</FirstGivenName></StructuredPersonName></PersonNameDetails><Address>"
           "<StructuredAddress><StreetName>Storgatan 1</StreetName><City>Uppsala</City></StructuredAddress>"
           "<PostalCode>75320</PostalCode></Address></PatientMatchingInfo></SubjectOfCare><PrescriptionSet>"
           "<PrescriptionSetId>BENCH</PrescriptionSetId>" +
           items + "</PrescriptionSet></PrescriptionMessage></NewPrescriptionMessage>";
}

// A program folder per file size, with in/, Error/ and data/ and the
// patient file's bytes to put back before every run.
struct Setup {
    SystemClock clock;
    bench::QuietBoxes boxes;
    bench::NoEnd end;
    bench::NoHttp http;
    AppContext ctx;
    std::string patientPath, patientBytes, messagePath, messageBytes;

    explicit Setup(int entries)
        : ctx{files::join(bench::scratchFolder(), "import" + std::to_string(entries)), clock, boxes, end, http, {}} {
        files::createFolder(ctx.programFolder);
        files::createFolder(ctx.inFolder());
        files::createFolder(ctx.errorFolder());
        files::createFolder(ctx.defaultDataPath());
        ctx.login.gDataPath = ctx.defaultDataPath();
        patientPath = patient::PatientFilePath(ctx.login.gDataPath, kPnr);
        xml::Document doc = bench::makePatient(entries);
        patient::PatientField(doc, "Pnr").setText(kPnr);
        patient::SavePatientFile(doc, patientPath);
        patientBytes = files::readAllBytes(patientPath);
        messagePath = ctx.inFolder() + "m.xml";
        messageBytes = message();
        restore();
    }

    // The patient file as it was and the message in the incoming folder.
    void restore() const {
        files::writeAllBytes(patientPath, patientBytes);
        files::writeAllBytes(messagePath, messageBytes);
    }
};

// Every size is made and exercised once before the first measurement:
// the allocator settles on how it serves the large buffers of a whole-file
// load and save, so the benchmark that happens to run first does not pay
// for that alone.
Setup& setupFor(int entries) {
    static std::map<int, Setup> setups = [] {
        std::map<int, Setup> made;
        for (int n : {100, 1000, 10000}) {
            Setup& s = made.try_emplace(n, n).first->second;
            for (int i = 0; i < 2; ++i) {
                patient::SavePatientFile(patient::LoadPatientFile(s.patientPath), s.patientPath);
                import::ReadPrescriptionFile(s.ctx, s.messagePath);
                s.restore();
            }
        }
        return made;
    }();
    return setups.at(entries);
}

void BM_Import(benchmark::State& state) {
    Setup& s = setupFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        s.restore();
        state.ResumeTiming();
        benchmark::DoNotOptimize(import::ReadPrescriptionFile(s.ctx, s.messagePath));
    }
    xml::Document after = patient::LoadPatientFile(s.patientPath);
    if (patient::AllProducts(after).size() != static_cast<std::size_t>(state.range(0)) + 5)
        state.SkipWithError("the import did not add five entries");
}

// The whole scan: listing, import, deletion of the message.
void BM_ScanOneMessage(benchmark::State& state) {
    Setup& s = setupFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        s.restore();
        state.ResumeTiming();
        benchmark::DoNotOptimize(import::ReadFolder(s.ctx));
    }
}

// The floor: one load and one save of the same patient file.
void BM_LoadSaveRoundTrip(benchmark::State& state) {
    Setup& s = setupFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        s.restore();
        state.ResumeTiming();
        xml::Document doc = patient::LoadPatientFile(s.patientPath);
        patient::SavePatientFile(doc, s.patientPath);
    }
}

// Messages nested far deeper than any real one: the whole message at the
// bottom of `depth` levels of SubjectOfCare (each a step of the paths), and
// a document of that many prefixed elements for the XML layer alone. Both
// should grow with the depth like the message's size does.
std::string deepMessage(int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<SubjectOfCare>";
        close += "</SubjectOfCare>";
    }
    std::string inner = message();
    inner.erase(0, inner.find("<NewPrescriptionMessage>"));
    return "<Wrapper>" + open + inner + close + "</Wrapper>";
}

void BM_ImportDeepMessage(benchmark::State& state) {
    Setup& s = setupFor(100);
    const std::string deep = deepMessage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        s.restore();
        files::writeAllBytes(s.messagePath, deep);
        state.ResumeTiming();
        benchmark::DoNotOptimize(import::ReadPrescriptionFile(s.ctx, s.messagePath));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(deep.size()));
}

void BM_LoadDeepPrefixedDocument(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    std::string text = "<r xmlns:p='urn:p'>";
    for (int i = 0; i < depth; ++i)
        text += "<p:a>";
    for (int i = 0; i < depth; ++i)
        text += "</p:a>";
    text += "</r>";
    for (auto _ : state) {
        xml::Document doc;
        if (!doc.loadBytes(text))
            state.SkipWithError("the document did not load");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_ImportDeepMessage)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDeepPrefixedDocument)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSaveRoundTrip)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Import)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanOneMessage)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
VISTREL_BENCHMARK_MAIN()
