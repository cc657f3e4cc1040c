// The import of one message into a program folder, fed any bytes as the
// message: no crash; a failed import leaves every patient file byte for
// byte as it was and nothing beside them; a message is set aside only when
// it or its patient file is at fault, never because the machine failed,
// and only once it has failed unchanged for 30 s of the program's time (the
// first scan that meets it failing leaves it waiting, unreported);
// every item of an imported message stands in its patient file afterwards;
// and a second delivery of the same message adds nothing.
#include <cstdio>
#include <filesystem>

#include "core/errors.h"
#include "core/patient_file.h"
#include "fuzz_support.h"
#include "import/prescription.h"
#include "import/read_folder.h"
#include "platform/files.h"

using namespace vistrel;
using fuzz::require;

namespace {

const std::string kPnr = "19121212-1212";

// A patient file with entries the fixtures' items meet: an older entry of
// one of their medicines with a note, an entry with an ID that one of them
// gives but another article number, and one whose ID the sets "A" + "B_c"
// and "A_B" + "c" both give.
std::string patientFileBytes(const std::string& path) {
    xml::Document doc = patient::NewPatientXML();
    patient::PatientField(doc, "Pnr").setText(kPnr);
    xml::Node list = doc.root().appendElement("MedicalList");
    auto entry = [&](const char* id, const char* vnr, const char* regNr, const char* note) {
        xml::Node p = list.appendElement("Product");
        const std::pair<const char*, const char*> fields[] = {
            {"ID", id}, {"Vnr", vnr}, {"RegNr", regNr}, {"ProductName", "P"}, {"CompanyName", "C"},
            {"Form", "F"}, {"Str", "1 mg"}, {"ATCcode", "A"}, {"SubstitutionType", ""},
            {"CareCoverageType", "F"}, {"NumberOfPackages", "1"}, {"PackageSize", "1"},
            {"UnstructuredDosageAdmin", ""}, {"DispensingRepeatNumber", "1"}, {"PrescribedBy", "D"},
            {"PrescribedTimestamp", "2024-03-05T09:12:45"}, {"Checked", "1"}, {"ExtendedMedicalInfo", note},
            {"ExtendedMedicalInfoBy", ""}, {"ExtendedMedicalInfoTimestamp", ""}, {"InsertedBy", "D"},
            {"InsertedTimestamp", "T"}, {"TakenOutBy", ""}, {"TakenOutTimestamp", ""}, {"Allergic", "1"},
            {"AllergicHistory", "1"}};
        for (const auto& [name, text] : fields)
            p.appendElement(name, text);
    };
    entry("PS-4711_b", "999999", "12150", "");
    entry("A_B_c", "111111", "4711", "");
    entry("X_1", "014928", "8044", "Tål inte höga doser");
    patient::SavePatientFile(doc, path);
    return files::readAllBytes(path);
}

// The program's time at the first scan of a message.
constexpr DateTime kFirstScan{2024, 3, 5, 14, 5, 33};

struct Folder {
    fuzz::Scratch scratch;
    FixedClock clock{kFirstScan};
    fuzz::QuietServices services;
    AppContext ctx{scratch.path(), clock, services, services, services, {}};
    import::FailingMessages failing;
    std::string patientPath, patientBytes;

    Folder() {
        files::createFolder(ctx.inFolder());
        files::createFolder(ctx.errorFolder());
        files::createFolder(ctx.defaultDataPath());
        ctx.login.gDataPath = ctx.defaultDataPath();
        patientPath = patient::PatientFilePath(ctx.login.gDataPath, kPnr);
        patientBytes = patientFileBytes(patientPath);
    }

    // The incoming and error folders empty, the data folder holding the one
    // patient file, the message in the incoming folder, and a program that
    // has met no message yet.
    void reset(std::string_view message) {
        fuzz::emptyFolder(ctx.inFolder());
        fuzz::emptyFolder(ctx.errorFolder());
        fuzz::emptyFolder(ctx.login.gDataPath);
        fuzz::writeBytes(patientPath, patientBytes);
        failing = {};
        clock = FixedClock{kFirstScan};
        deliver(message);
    }
    void deliver(std::string_view message) { fuzz::writeBytes(ctx.inFolder() + "m.xml", message); }

    bool waiting() const { return files::fileExists(ctx.inFolder() + "m.xml"); }
    bool setAside() const { return !files::listFiles(ctx.errorFolder()).empty(); }
};

struct Scan {
    bool failed = false;
    bool systemFault = false;
    std::string error;
};

Scan scan(Folder& f) {
    Scan s;
    try {
        import::ReadFolder(f.ctx, f.failing);
    } catch (const AppError& e) {
        s.failed = true;
        s.systemFault = e.systemFault();
        s.error = e.description();
    }
    return s;
}

std::size_t entries(const std::map<std::string, std::string>& data, const Folder& f) {
    std::size_t n = 0;
    for (const auto& [name, bytes] : data)
        n += patient::AllProducts(patient::LoadPatientFile(f.ctx.login.gDataPath + name)).size();
    return n;
}

std::string childText(const xml::Node& entry, const char* name) {
    xml::Node c = entry.selectSingle(name);
    return c.isNull() ? std::string("\x01") : c.text();
}

// Every item of the message stands in the patient file as the same
// prescription: nothing was passed over that the file did not hold.
void everyItemArrived(std::string_view message, const Folder& f, const std::string& patientFile) {
    xml::Document msg;
    require(msg.loadBytes(message), "an imported message loads");
    xml::Document products = import::BuildNefXML(msg, f.clock);
    xml::Document patientDoc = patient::LoadPatientFile(f.ctx.login.gDataPath + patientFile);
    const std::vector<xml::Node> stored = patient::AllProducts(patientDoc);
    for (const xml::Node& p : products.root().children()) {
        bool found = false;
        for (const xml::Node& e : stored) {
            if (childText(e, "ID") == patient::StoredText(childText(p, "ID")) &&
                childText(e, "Vnr") == patient::StoredText(childText(p, "Vnr")) &&
                childText(e, "PrescribedTimestamp") == patient::StoredText(childText(p, "PrescribedTimestamp"))) {
                found = true;
                break;
            }
        }
        require(found, "every item of an imported message stands in its patient file", childText(p, "ID"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Folder f;
    const std::string_view message = fuzz::bytesOf(data, size);

    // The machine fails: no data folder. A message is set aside only for a
    // fault of its own.
    f.reset(message);
    const std::string dataFolder = f.ctx.programFolder + "/data", away = f.ctx.programFolder + "/data-away";
    std::filesystem::rename(dataFolder, away);
    const Scan broken = scan(f);
    const bool setAsideWithoutData = f.setAside();
    if (broken.failed && broken.systemFault)
        require(f.waiting() && !setAsideWithoutData, "a message is not set aside when the machine failed",
                broken.error);
    std::filesystem::rename(away, dataFolder);

    // A working folder.
    f.reset(message);
    const auto before = fuzz::folderContent(f.ctx.login.gDataPath);
    const Scan first = scan(f);
    const auto after = fuzz::folderContent(f.ctx.login.gDataPath);
    require(!first.failed, "a message met for the first time is taken in, or set aside for want of a number, "
            "or waits, unreported", first.error);
    if (f.waiting()) {
        // It failed: its writer may not be done.
        require(!f.setAside(), "a message that waits is not set aside too");
        require(after == before, "a failed import leaves every patient file as it was, and nothing beside");
        // Unchanged for 30 s of the program's time, it is at fault.
        f.clock.advance(30);
        const Scan still = scan(f);
        require(still.failed && !still.systemFault, "a message that failed unchanged for 30 s is reported",
                still.error);
        require(!f.waiting() && f.setAside(), "a message at fault is set aside");
        require(fuzz::folderContent(f.ctx.login.gDataPath) == before,
                "a failed import leaves every patient file as it was, and nothing beside");
        return 0;
    }
    require(!f.waiting(), "an imported message leaves the incoming folder");
    require(!(setAsideWithoutData && !f.setAside()),
            "a message that imports in a working folder was not set aside when the machine failed");
    for (const auto& [name, bytes] : after) {
        auto old = before.find(name);
        if (old == before.end() || old->second != bytes)
            everyItemArrived(message, f, name);
    }

    // The same message again adds nothing.
    const std::size_t count = entries(after, f);
    fuzz::emptyFolder(f.ctx.errorFolder());
    f.deliver(message);
    const Scan second = scan(f);
    require(!second.failed, "a message imported once imports again", second.error);
    require(entries(fuzz::folderContent(f.ctx.login.gDataPath), f) == count,
            "a second delivery of the same message adds nothing");
    return 0;
}
