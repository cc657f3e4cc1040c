// The import of one message of five items into patient files of the lengths
// given (--entries=10000,50000; 100, 1000 and 10,000 when none are), beside
// the floor that whole-file storage sets, written here with pugixml and
// plain system calls (bench_support.h): the message read and parsed, the
// patient file's bare load and a bare safe replace of it. The counter
// x_bare_message_load_replace is the import's time over that floor's,
// measured side by side. The import should stay within twice the floor and
// grow with the file like the floor does. The program's own load and save
// beside the bare load and replace show where storage alone stands.
// BM_MergeMessage merges messages of 10 to 10,000 items into a new patient
// beside a floor of its own (bareCopyIn).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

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

// The entries of the patient file the deep messages go into.
constexpr int kDeepEntries = 100;

// A message of one item per RegNr given, in that order.
std::string messageOf(const std::vector<std::string>& regNrs) {
    std::string items;
    for (std::size_t i = 0; i < regNrs.size(); ++i) {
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

// Five items; two of them are medicines the file already holds, so the
// merge has older entries to mark and notes to hand on.
std::string message() {
    return messageOf({"5000", "5050", "90001", "90002", "90003"});
}

// A program folder per file size, with in/, Error/ and data/ and the
// patient file's bytes to put back before every run (none: the patient has
// no file, and a run's file is removed).
struct Setup {
    SystemClock clock;
    bench::QuietBoxes boxes;
    bench::NoEnd end;
    bench::NoHttp http;
    AppContext ctx;
    import::FailingMessages failing;
    std::string patientPath, patientBytes, messagePath, messageBytes;
    // Where the floor's safe replace writes, in the patient file's folder.
    std::string beside;

    // The five-item message for a patient file of `entries` entries.
    explicit Setup(int entries) : Setup("import" + std::to_string(entries), message()) {
        xml::Document doc = bench::makePatient(entries);
        patient::PatientField(doc, "Pnr").setText(kPnr);
        patient::SavePatientFile(doc, patientPath);
        patientBytes = files::readAllBytes(patientPath);
        restore();
    }

    // `msg` for a patient who has no file yet.
    Setup(const std::string& folder, std::string msg)
        : ctx{files::join(bench::scratchFolder(), folder), clock, boxes, end, http, {}} {
        files::createFolder(ctx.programFolder);
        files::createFolder(ctx.inFolder());
        files::createFolder(ctx.errorFolder());
        files::createFolder(ctx.defaultDataPath());
        ctx.login.gDataPath = ctx.defaultDataPath();
        patientPath = patient::PatientFilePath(ctx.login.gDataPath, kPnr);
        messagePath = ctx.inFolder() + "m.xml";
        beside = ctx.login.gDataPath + "beside.xml";
        messageBytes = std::move(msg);
        restore();
    }

    // The patient file as it was and the message in the incoming folder.
    void restore() const {
        if (!patientBytes.empty())
            files::writeAllBytes(patientPath, patientBytes);
        else if (files::fileExists(patientPath))
            files::deleteFile(patientPath);
        files::writeAllBytes(messagePath, messageBytes);
    }
};

// The sizes asked for on the command line.
std::vector<int>& sizesAsked() {
    static std::vector<int> sizes;
    return sizes;
}

// Every size is made and exercised once before the first measurement:
// the allocator settles on how it serves the large buffers of a whole-file
// load and save, so the benchmark that happens to run first does not pay
// for that alone.
Setup& setupFor(int entries) {
    static std::map<int, Setup> setups = [] {
        std::map<int, Setup> made;
        std::vector<int> sizes = sizesAsked();
        sizes.push_back(kDeepEntries);
        for (int n : sizes) {
            if (made.count(n))
                continue;
            Setup& s = made.try_emplace(n, n).first->second;
            for (int i = 0; i < 2; ++i) {
                patient::SavePatientFile(patient::LoadPatientFile(s.patientPath), s.patientPath);
                import::ReadPrescriptionFile(s.ctx, s.messagePath);
                s.restore();
            }
        }
        return made;
    }();
    Setup& s = setups.at(entries);
    s.restore();
    return s;
}

// The floor of an import: the message in the incoming folder read and
// parsed, the patient's file bare-loaded and safely replaced beside it.
void bareImport(const Setup& s) {
    const std::string text = bench::bareRead(s.messagePath);
    pugi::xml_document message;
    if (!message.load_buffer(text.data(), text.size()))
        std::abort();
    bench::bareSafeReplace(*bench::bareLoad(s.patientPath), s.beside);
}

// Times `work` beside the floor of an import; the files are put back after
// each run, outside the timing.
void besideBareImport(benchmark::State& state, Setup& s, const std::function<void()>& work,
                      const std::function<void()>& reset) {
    bench::timeBeside(state, "x_bare_message_load_replace", [&s] { bareImport(s); }, work, reset);
}

void BM_Import(benchmark::State& state) {
    Setup& s = setupFor(static_cast<int>(state.range(0)));
    besideBareImport(
        state, s, [&s] { benchmark::DoNotOptimize(import::ReadPrescriptionFile(s.ctx, s.messagePath)); },
        [&s] { s.restore(); });
    import::ReadPrescriptionFile(s.ctx, s.messagePath);
    xml::Document after = patient::LoadPatientFile(s.patientPath);
    if (patient::AllProducts(after).size() != static_cast<std::size_t>(state.range(0)) + 5)
        state.SkipWithError("the import did not add five entries");
    s.restore();
}

// The whole scan: listing, import, deletion of the message; beside the
// same floor.
void BM_ScanOneMessage(benchmark::State& state) {
    Setup& s = setupFor(static_cast<int>(state.range(0)));
    besideBareImport(
        state, s, [&s] { benchmark::DoNotOptimize(import::ReadFolder(s.ctx, s.failing)); }, [&s] { s.restore(); });
}

// x_bare_load_replace: the program's own load and save of the patient file
// over its bare load and a bare safe replace beside it.
void BM_LoadSaveRoundTrip(benchmark::State& state) {
    Setup& s = setupFor(static_cast<int>(state.range(0)));
    bench::timeBeside(
        state, "x_bare_load_replace", [&s] { bench::bareSafeReplace(*bench::bareLoad(s.patientPath), s.beside); },
        [&s] {
            xml::Document doc = patient::LoadPatientFile(s.patientPath);
            patient::SavePatientFile(doc, s.patientPath);
        },
        [&s] { s.restore(); });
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

// A deep message imported into a file of a few entries, beside the floor
// of an import (bareImport) on the same two files.
void BM_ImportDeepMessage(benchmark::State& state) {
    Setup& s = setupFor(kDeepEntries);
    const std::string deep = deepMessage(static_cast<int>(state.range(0)));
    const auto putBack = [&s, &deep] {
        s.restore();
        files::writeAllBytes(s.messagePath, deep);
    };
    putBack();
    besideBareImport(
        state, s, [&s] { benchmark::DoNotOptimize(import::ReadPrescriptionFile(s.ctx, s.messagePath)); }, putBack);
    s.restore();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(deep.size()));
}

// x_bare_parse: the XML layer's load over pugixml's bare parse of the same
// text in memory.
void BM_LoadDeepPrefixedDocument(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    std::string text = "<r xmlns:p='urn:p'>";
    for (int i = 0; i < depth; ++i)
        text += "<p:a>";
    for (int i = 0; i < depth; ++i)
        text += "</p:a>";
    text += "</r>";
    bool loaded = true;
    bench::timeBeside(
        state, "x_bare_parse",
        [&text] {
            pugi::xml_document bare;
            benchmark::DoNotOptimize(bare.load_buffer(text.data(), text.size()));
        },
        [&] {
            xml::Document doc;
            loaded = doc.loadBytes(text) && loaded;
        });
    if (!loaded)
        state.SkipWithError("the document did not load");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// The floor of a message merged into a new patient: the message read and
// parsed, a bare patient document made (there is no file to load), one
// Product of the message's texts appended per item, newest first, with no
// merge, and the document safely replaced beside the patient's file.
void bareCopyIn(const Setup& s) {
    const std::string text = bench::bareRead(s.messagePath);
    pugi::xml_document message;
    if (!message.load_buffer(text.data(), text.size()))
        std::abort();
    if (files::fileExists(s.patientPath))
        std::abort();
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Patient");
    pugi::xml_node data = root.append_child("PatientData");
    for (const char* field : patient::kPatientDataFields)
        data.append_child(field);
    pugi::xml_node list = root.append_child("MedicalList");
    const pugi::xml_node set = message.first_element_by_path("NewPrescriptionMessage/PrescriptionMessage/PrescriptionSet");
    const std::string setId = set.child_value("PrescriptionSetId");
    const char* by = message.first_element_by_path(
        "NewPrescriptionMessage/PrescriptionMessage/MessageSender/HealthcareAgent/HealthcareParty/"
        "HealthcarePerson/Name").child_value();
    const char* issued = message.first_element_by_path(
        "NewPrescriptionMessage/PrescriptionMessage/GeneralPrescriptionMessageInformation/"
        "IdOfMessageByOriginator/IssueDateAndTimeOfMessage").child_value();
    for (pugi::xml_node item = set.child("PrescriptionItemDetails"); item;
         item = item.next_sibling("PrescriptionItemDetails")) {
        pugi::xml_node p = list.prepend_child("Product");
        const auto put = [&p](const char* name, const char* value) {
            pugi::xml_node e = p.append_child(name);
            if (*value)
                e.text().set(value);
        };
        const auto at = [&item](const char* path) { return item.first_element_by_path(path).child_value(); };
        const pugi::xml_node product = item.child("PrescribedMedicinalProduct");
        const pugi::xml_node repeat = product.child("RepeatDispensingInstructions");
        put("ID", (setId + "_" + item.child_value("PrescriptionItemId")).c_str());
        put("Vnr", product.first_element_by_path("MedicinalProduct/ManufacturedProductId/ProductId").child_value());
        put("RegNr", item.child_value("RegNr"));
        put("ProductName", item.child_value("Pnmn"));
        put("CompanyName", item.child_value("Tknm"));
        put("Form", item.child_value("Berf"));
        put("Str", (std::string(item.child_value("Strnum")) + " " + item.child_value("Strenh")).c_str());
        put("ATCcode", item.child_value("Atccode"));
        put("SubstitutionType", "");
        put("CareCoverageType", at("PaymentDetails/PaymentConditions/CareCoverageType"));
        put("NumberOfPackages", product.first_element_by_path("MedicinalProduct/Package/NumberOfPackages").child_value());
        put("PackageSize", item.child_value("Forpstl"));
        put("UnstructuredDosageAdmin",
            product.first_element_by_path("InstructionsForUse/UnstructuredInstructionsForUse/UnstructuredDosageAdmin")
                .child_value());
        put("DispensingRepeatNumber", repeat.child_value("DispensingRepeatNumber"));
        if (const pugi::xml_node interval = repeat.child("TimeInterval")) {
            put("TimeValue", interval.child_value("TimeValue"));
            put("TimeUnit", interval.child_value("TimeUnit"));
        }
        put("PrescribedBy", by);
        put("PrescribedTimestamp", issued);
        put("Checked", "1");
        for (const char* empty : {"ExtendedMedicalInfo", "ExtendedMedicalInfoBy", "ExtendedMedicalInfoTimestamp"})
            put(empty, "");
        put("InsertedBy", by);
        put("InsertedTimestamp", issued);
        put("TakenOutBy", "");
        put("TakenOutTimestamp", "");
        put("Allergic", "0");
        put("AllergicHistory", "0");
    }
    bench::bareSafeReplace(doc, s.beside);
}

// A message of K items merged into a patient who has no file yet: all of
// one medicine (range(1) 1), each older entry of the next; or each of its
// own. x_bare_message_copy_replace is the import's time over that of
// bareCopyIn; the import should stay within 1.5 times it at every K, the
// merge growing with K as the copy does.
void BM_MergeMessage(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    const bool oneMedicine = state.range(1) != 0;
    static std::map<std::pair<int, bool>, Setup> setups;
    auto [at, made] = setups.try_emplace({items, oneMedicine}, "merge" + std::to_string(items) +
                                                                    (oneMedicine ? "one" : "many"),
                                         std::string());
    Setup& s = at->second;
    if (made) {
        std::vector<std::string> regNrs;
        for (int i = 0; i < items; ++i)
            regNrs.push_back(oneMedicine ? "5000" : std::to_string(100000 + i));
        s.messageBytes = messageOf(regNrs);
        s.restore();
        // A first run settles the allocator on the large buffers.
        import::ReadPrescriptionFile(s.ctx, s.messagePath);
        s.restore();
    }
    bench::timeBeside(
        state, "x_bare_message_copy_replace", [&s] { bareCopyIn(s); },
        [&s] { benchmark::DoNotOptimize(import::ReadPrescriptionFile(s.ctx, s.messagePath)); },
        [&s] { s.restore(); });
    import::ReadPrescriptionFile(s.ctx, s.messagePath);
    const xml::Document after = patient::LoadPatientFile(s.patientPath);
    if (patient::AllProducts(after).size() != static_cast<std::size_t>(items) ||
        patient::CurrentProducts(after).size() != static_cast<std::size_t>(oneMedicine ? 1 : items))
        state.SkipWithError("the import did not merge every item");
    s.restore();
}

void registerAll(const std::vector<int>& sizes) {
    sizesAsked() = sizes;
    bench::atSizes(sizes, {benchmark::RegisterBenchmark("BM_LoadSaveRoundTrip", BM_LoadSaveRoundTrip),
                           benchmark::RegisterBenchmark("BM_Import", BM_Import),
                           benchmark::RegisterBenchmark("BM_ScanOneMessage", BM_ScanOneMessage)});
}

}  // namespace

BENCHMARK(BM_ImportDeepMessage)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeMessage)
    ->ArgNames({"items", "one_medicine"})
    ->ArgsProduct({{10, 1000, 10000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDeepPrefixedDocument)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
VISTREL_BENCHMARK_MAIN_SIZED(registerAll, 100, 1000, 10000)
