// The note and warning edits of the patient windows on any patient file:
// no crash and no use of freed memory; a failed edit leaves the file byte
// for byte as it was with nothing beside it; a successful one leaves the
// document that the edit's own steps give when they are applied to a copy
// one at a time, the members of the RegNr group from the last in document
// order to the first (so a member that stands inside another's field is
// written before that field removes it, and nothing removed is touched).
//
// Input: one byte choosing the edit, one choosing the product (by its place
// among the file's entries), one flag byte, the note up to a NUL byte, then
// the patient file's unscrambled text (scrambled here when it can be; the
// bytes as they stand otherwise). Without a NUL the note is empty.
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>

#include "core/errors.h"
#include "core/module1.h"
#include "core/patient_edit.h"
#include "core/patient_file.h"
#include "fuzz_support.h"
#include "platform/error.h"
#include "records/notes.h"

using namespace vistrel;
using fuzz::require;

namespace {

enum class Edit { SaveNote, DeleteNote, SaveMedicalNote, StatusFromMedicineNote, StatusFromNotes, Count };

struct Run {
    fuzz::Scratch scratch;
    fuzz::Scratch expectedFolder;
    FixedClock clock{DateTime{2024, 3, 5, 14, 5, 33}};
    fuzz::QuietServices services;
    AppContext ctx{scratch.path(), clock, services, services, services, {}};
    Run() {
        ctx.login.gSignature = "Dr Test";
        ctx.login.gDataPath = scratch.path() + "/";
    }
};

// Sets the text of the first child named `name`, as the edits do; 91 when
// there is none.
void put(const xml::Node& product, const char* name, const std::string& text) {
    product.child(name).setText(text);
}

// The members of a RegNr group that no write of the edit removes: none has
// an ancestor that is the field `fields` names of another member (the first
// child of that name, as the edits write). Last in document order first.
std::vector<xml::Node> membersLeft(const std::vector<xml::Node>& group, std::initializer_list<const char*> fields) {
    std::set<pugi::xml_node_struct*> members;
    for (const xml::Node& m : group)
        members.insert(m.raw().internal_object());
    std::vector<xml::Node> left;
    for (const xml::Node& m : group) {
        bool inside = false;
        for (pugi::xml_node a = m.raw().parent(); a && !inside; a = a.parent())
            if (members.count(a.parent().internal_object()))
                for (const char* field : fields)
                    inside = inside || (a.name() == std::string_view(field) && xml::Node(a.parent()).child(field) == xml::Node(a));
        if (!inside)
            left.push_back(m);
    }
    std::reverse(left.begin(), left.end());
    return left;
}

// The edit's steps on `doc`, the product's own first, then the members of
// its group that stay, from the last to the first.
void expectedEdit(Edit edit, xml::Document& doc, const std::string& id, const std::string& note, bool allergic,
                  const AppContext& ctx) {
    const xml::Node product = patient::ProductById(doc, id);
    if (!product)
        raisePlatform(err::kObjectNotSet);
    const patient::AuditStamp stamp = patient::auditStamp(ctx);
    auto writeNote = [&](const xml::Node& p, const std::string& text) {
        put(p, "ExtendedMedicalInfo", text);
        put(p, "ExtendedMedicalInfoBy", stamp.by);
        put(p, "ExtendedMedicalInfoTimestamp", stamp.time);
    };
    auto group = [&](const std::string& regNr) {
        return regNr.empty() ? std::vector<xml::Node>{} : patient::RegNrGroup(doc, regNr);
    };
    const char* const flag = allergic ? "1" : "0";
    const std::string regNr = product.child("RegNr").text();
    switch (edit) {
    case Edit::SaveNote:
        for (const xml::Node& m : membersLeft(group(regNr), {"ExtendedMedicalInfo", "ExtendedMedicalInfoBy",
                                                             "ExtendedMedicalInfoTimestamp"}))
            writeNote(m, note);
        break;
    case Edit::DeleteNote: {
        // Gathered before the product's own write, which may remove members.
        const std::vector<xml::Node> left = membersLeft(
            group(regNr), {"Allergic", "ExtendedMedicalInfo", "ExtendedMedicalInfoBy", "ExtendedMedicalInfoTimestamp"});
        put(product, "Allergic", "0");
        writeNote(product, "");
        for (const xml::Node& m : left) {
            put(m, "Allergic", "0");
            writeNote(m, "");
        }
        break;
    }
    case Edit::SaveMedicalNote:
        for (const xml::Node& m : membersLeft(group(regNr), {"Allergic", "ExtendedMedicalInfo",
                                                             "ExtendedMedicalInfoBy", "ExtendedMedicalInfoTimestamp"})) {
            put(m, "Allergic", flag);
            writeNote(m, note);
        }
        break;
    case Edit::StatusFromMedicineNote:
    case Edit::StatusFromNotes: {
        if (edit == Edit::StatusFromNotes)
            put(product, "AllergicHistory", "1");
        const std::string own = product.child("RegNr").text();
        const xml::Document entry =
            records::CreateAllergicHistoryNode(ctx, own, records::StatusChange{allergic, note});
        const std::vector<xml::Node> found = patient::HistoryElements(doc);
        xml::Node history = found.empty() ? doc.root().appendElement("History") : found.front();
        history.insertBefore(entry.root(), history.firstChild());
        doc.root().append(history);
        for (const xml::Node& m : membersLeft(group(own), {"Allergic", "AllergicHistory"})) {
            put(m, "Allergic", flag);
            put(m, "AllergicHistory", "1");
        }
        break;
    }
    case Edit::Count: break;
    }
}

void runEdit(Edit edit, Run& run, const std::string& pnr, const std::string& id, const std::string& note,
             bool allergic) {
    switch (edit) {
    case Edit::SaveNote: records::SaveNote(run.ctx, pnr, id, note); break;
    case Edit::DeleteNote: records::DeleteNote(run.ctx, pnr, id); break;
    case Edit::SaveMedicalNote: records::SaveMedicalNote(run.ctx, pnr, id, allergic, note); break;
    case Edit::StatusFromMedicineNote:
        records::SaveAllergicHistory(run.ctx, pnr, id, {allergic, note}, records::StatusWindow::MedicineNote);
        break;
    case Edit::StatusFromNotes:
        records::SaveAllergicHistory(run.ctx, pnr, id, {allergic, note}, records::StatusWindow::Notes);
        break;
    case Edit::Count: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Run run;
    if (size < 3)
        return 0;
    const Edit edit = static_cast<Edit>(data[0] % static_cast<int>(Edit::Count));
    const std::size_t pick = data[1];
    const bool allergic = data[2] & 1;
    std::string_view rest = fuzz::bytesOf(data + 3, size - 3);
    std::string note;
    if (const std::size_t nul = rest.find('\0'); nul != std::string_view::npos) {
        note = rest.substr(0, nul);
        rest.remove_prefix(nul + 1);
    }
    std::string bytes(rest);
    try {
        std::string scrambled = bytes;
        encodeBytes(scrambled);
        bytes = scrambled;
    } catch (const AppError&) {
    }

    fuzz::emptyFolder(run.scratch.path());
    const std::string path = run.scratch.path() + "/p.xml";
    fuzz::writeBytes(path, bytes);

    // The product to edit, and what the edit should leave.
    std::string id = "none";
    std::optional<std::string> expected;
    try {
        xml::Document doc = patient::LoadPatientFile(path);
        const std::vector<xml::Node> products = patient::AllProducts(doc);
        if (!products.empty())
            if (const xml::Node idNode = products[pick % products.size()].child("ID"))
                id = idNode.text();
        expectedEdit(edit, doc, id, note, allergic, run.ctx);
        const std::string saved = run.expectedFolder.path() + "/p.xml";
        patient::SavePatientFile(doc, saved);
        expected = patient::LoadPatientFile(saved).xml();
    } catch (const AppError&) {
    }

    try {
        runEdit(edit, run, "p", id, note, allergic);
    } catch (const AppError& e) {
        const std::map<std::string, std::string> left = fuzz::folderContent(run.scratch.path());
        require(left.size() == 1 && left.begin()->second == bytes,
                "a failed edit leaves the file as it was and nothing beside it", e.description());
        return 0;
    }
    require(fuzz::folderContent(run.scratch.path()).size() == 1, "an edit leaves nothing beside the file");
    require(expected.has_value(), "an edit succeeds only where its steps do");
    const std::string got = patient::LoadPatientFile(path).xml();
    require(got == *expected, "an edit changes what its steps change and nothing else", *expected + "\n----\n" + got);
    return 0;
}
