/*
 * Reads and writes the per-product note, hypersensitivity warning and take-in state in a patient's
 * XML document, plus the patient's general info. Every write runs inside a PatientFiles change
 * callback that edits the loaded document. Most writes go through an xml::Removals, so forEachLeft
 * can skip group members that an earlier write has removed. A save looks up the product by id,
 * widens it to every product sharing its RegNr, and stamps each one with who and when from
 * auditStamp. The readers turn stored texts into window values through LinesForBox, FlagTicks and
 * ChangedBy.
 */
#include "records/notes.h"

#include <cmath>

#include "core/patient_file.h"
#include "core/patient_files.h"
#include "platform/error.h"
#include "platform/text.h"

namespace vistrel::records {

namespace {

using patient::AuditStamp;

// A product's element read or written; 91 when it is missing.
std::string text(const xml::Node& product, const char* name) {
    return product.child(name).text();
}

// Writes through the Removals edit rather than on the node itself, so that edit can record what
// the write removes for forEachLeft to check later.
void set(xml::Removals& edit, const xml::Node& product, const char* name, const std::string& value) {
    edit.setText(product.child(name), value);
}

xml::Node productOf(const xml::Document& doc, const std::string& id) {
    // ProductById can give a null node; an unknown id then raises kObjectNotSet before any field
    // of the product is written.
    const xml::Node product = patient::ProductById(doc, id);
    if (!product)
        raisePlatform(err::kObjectNotSet);
    return product;
}

// The note of one product with a stamp read now.
void writeNote(AppContext& ctx, xml::Removals& edit, const xml::Node& product, const std::string& note) {
    // One stamp serves both the by and time fields, so they always come from the same auditStamp
    // call.
    const AuditStamp stamp = patient::auditStamp(ctx);
    set(edit, product, "ExtendedMedicalInfo", note);
    set(edit, product, "ExtendedMedicalInfoBy", stamp.by);
    set(edit, product, "ExtendedMedicalInfoTimestamp", stamp.time);
}

// The warning flag is set to 0 and the note emptied, with by and time stamped as for any note
// write.
void clearNoteAndWarning(AppContext& ctx, xml::Removals& edit, const xml::Node& product) {
    set(edit, product, "Allergic", "0");
    writeNote(ctx, edit, product, "");
}

// The RegNr group of a product; none for an empty RegNr.
std::vector<xml::Node> groupOf(const xml::Document& doc, const xml::Node& product) {
    // An empty RegNr gives an empty group, so callers that write only through the group change
    // nothing, while DeleteNote still clears the product itself.
    const std::string regNr = text(product, "RegNr");
    if (regNr.empty())
        return {};
    return patient::RegNrGroup(doc, regNr);
}

// `write` on every member that the writes before it left in the document:
// in a damaged file one member may stand inside another's field.
template <class Write>
void forEachLeft(xml::Removals& edit, const std::vector<xml::Node>& members, Write write) {
    // Members are visited in the order given, and the removed check is made right before each
    // write, so a member swallowed by an earlier member's write is skipped.
    for (const xml::Node& member : members)
        if (!edit.removed(member))
            write(member);
}

const char* flagText(bool on) { return on ? "1" : "0"; }

}  // namespace

std::string LinesForBox(const std::string& stored) {
    std::string out;
    out.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // Example: "a\r\nb\rc\n" gives "a\nb\nc\n". The CR LF pair becomes one LF because i steps
        // past the LF, the lone CR becomes LF, and the plain LF is copied.
        if (stored[i] == '\r') {
            out += '\n';
            // The bound check keeps a CR at the very end of the text from reading past the string.
            if (i + 1 < stored.size() && stored[i + 1] == '\n')
                ++i;
        } else {
            out += stored[i];
        }
    }
    return out;
}

std::string ChangedBy(const std::string& by, const std::string& time) {
    return isolated(by) + " - " + isolated(time);
}

bool FlagTicks(const std::string& text) {
    // nearbyint rounds in the current rounding mode, by default to nearest with ties to even:
    // "1.4" and "0.6" tick, while "1.5" gives 2 and does not.
    return std::nearbyint(toNumber(text)) == 1;
}

// ---- notes window ----

NotePanel ReadNotePanel(const xml::Document& doc, const std::string& id, const std::string& medicine) {
    const xml::Node product = productOf(doc, id);
    NotePanel p;
    p.caption = "Notering för patient ang: " + isolated(medicine) +
                ", ordinerat av: " + isolated(text(product, "PrescribedBy"));
    p.note = LinesForBox(text(product, "ExtendedMedicalInfo"));
    // AllergicHistory is compared without rounding, unlike Allergic below: a stored 0.9 would tick
    // through FlagTicks but leaves the history button off here.
    p.historyButton = toNumber(text(product, "AllergicHistory")) == 1;
    p.allergic = FlagTicks(text(product, "Allergic"));
    p.changed = ChangedBy(text(product, "ExtendedMedicalInfoBy"), text(product, "ExtendedMedicalInfoTimestamp"));
    return p;
}

AuditStamp SaveGeneralInfo(AppContext& ctx, const std::string& pnr, const std::string& info) {
    AuditStamp shown;
    patient::PatientFiles(ctx).change(pnr, [&](xml::Document& doc) {
        // The stamp fields are written before the text itself, all inside the one change.
        const AuditStamp stamp = patient::auditStamp(ctx);
        patient::PatientField(doc, "GeneralInfoBy").setText(stamp.by);
        patient::PatientField(doc, "GeneralInfoTimestamp").setText(stamp.time);
        patient::PatientField(doc, "GeneralInfo").setText(info);
        // shown comes from a second auditStamp call made after the three writes, not from stamp.
        shown = patient::auditStamp(ctx);
    });
    return shown;
}

AuditStamp SaveNote(AppContext& ctx, const std::string& pnr, const std::string& id, const std::string& note) {
    AuditStamp shown;
    patient::PatientFiles(ctx).change(pnr, [&](xml::Document& doc) {
        const xml::Node product = productOf(doc, id);
        xml::Removals edit;
        // Each group member gets the note with its own stamp from writeNote; the id only picks the
        // group, so a product with an empty RegNr gets nothing.
        forEachLeft(edit, groupOf(doc, product), [&](const xml::Node& member) { writeNote(ctx, edit, member, note); });
        shown = patient::auditStamp(ctx);
    });
    return shown;
}

void DeleteNote(AppContext& ctx, const std::string& pnr, const std::string& id) {
    patient::PatientFiles(ctx).change(pnr, [&](xml::Document& doc) {
        const xml::Node product = productOf(doc, id);
        // The group is taken from the RegNr as it stands before any write; clearing does not touch
        // RegNr.
        const std::vector<xml::Node> group = groupOf(doc, product);
        xml::Removals edit;
        // The product is cleared directly first so that it loses its note even with an empty
        // RegNr; if it is also in its group, the loop clears it again with a fresh stamp.
        clearNoteAndWarning(ctx, edit, product);
        forEachLeft(edit, group, [&](const xml::Node& member) { clearNoteAndWarning(ctx, edit, member); });
    });
}

// ---- patient window ----

void TakeInOrOut(AppContext& ctx, const std::string& pnr, const std::string& id) {
    patient::PatientFiles(ctx).change(pnr, [&](xml::Document& doc) {
        const xml::Node product = productOf(doc, id);
        const xml::Node checked = product.child("Checked");
        const AuditStamp stamp = patient::auditStamp(ctx);
        // Checked counts as current only when it reads as exactly 1. Example: 1 becomes 0 and
        // fills TakenOutBy and TakenOutTimestamp; 0 or 2 becomes 1 and fills InsertedBy and
        // InsertedTimestamp.
        const bool current = toNumber(checked.text()) == 1;
        xml::Removals edit;
        edit.setText(checked, current ? "0" : "1");
        set(edit, product, current ? "TakenOutBy" : "InsertedBy", stamp.by);
        set(edit, product, current ? "TakenOutTimestamp" : "InsertedTimestamp", stamp.time);
    });
}

// ---- medicine note window ----

MedicalNote ReadMedicalNote(AppContext& ctx, const std::string& pnr, const std::string& id) {
    // Reads outside any change callback, so nothing is written.
    const patient::SharedDocument doc = patient::PatientFiles(ctx).load(pnr);
    const xml::Node product = productOf(*doc, id);
    MedicalNote n;
    n.caption = "Notering om: " + isolated(text(product, "ProductName")) + " " + isolated(text(product, "Form")) +
                " " + isolated(text(product, "Str")) + " " + isolated(text(product, "CompanyName")) +
                ", ordinerat av: " + isolated(text(product, "PrescribedBy"));
    n.note = LinesForBox(text(product, "ExtendedMedicalInfo"));
    n.allergic = FlagTicks(text(product, "Allergic"));
    return n;
}

void SaveMedicalNote(AppContext& ctx, const std::string& pnr, const std::string& id, bool allergic,
                     const std::string& note) {
    patient::PatientFiles(ctx).change(pnr, [&](xml::Document& doc) {
        const xml::Node product = productOf(doc, id);
        xml::Removals edit;
        // Allergic is set before the note on each member, both through the same edit, so a member
        // removed by an earlier member's writes is skipped.
        forEachLeft(edit, groupOf(doc, product), [&](const xml::Node& member) {
            set(edit, member, "Allergic", flagText(allergic));
            writeNote(ctx, edit, member, note);
        });
    });
}

// ---- status change ----

xml::Document CreateAllergicHistoryNode(const AppContext& ctx, const std::string& regNr,
                                        const StatusChange& change) {
    // Built in a document of its own with root AllergicHistory; its five children hold the RegNr,
    // the new status as 1 or 0, the reason, and the stamp's by and time.
    xml::Document entry;
    entry.appendDeclaration();
    const xml::Node root = entry.appendRoot("AllergicHistory");
    const AuditStamp stamp = patient::auditStamp(ctx);
    root.appendElement("RegNr", regNr);
    root.appendElement("AllergicStatusHistory", flagText(change.allergic));
    root.appendElement("AllergicInfoHistory", change.reason);
    root.appendElement("AllergicInfoByHistory", stamp.by);
    root.appendElement("AllergicInfoTimestampHistory", stamp.time);
    return entry;
}

void SaveAllergicHistory(AppContext& ctx, const std::string& pnr, const std::string& id,
                         const StatusChange& change, StatusWindow window) {
    patient::PatientFiles(ctx).change(pnr, [&](xml::Document& doc) {
        const xml::Node product = productOf(doc, id);
        // Only the notes window flags the product itself, through its own Removals, before its
        // RegNr is read; this reaches a product whose RegNr is empty.
        if (window == StatusWindow::Notes) {
            xml::Removals flag;
            set(flag, product, "AllergicHistory", "1");
        }
        const std::string regNr = text(product, "RegNr");
        const xml::Document entry = CreateAllergicHistoryNode(ctx, regNr, change);

        const std::vector<xml::Node> found = patient::HistoryElements(doc);
        // The first History element found is used; when there is none, a new one is appended to
        // the root.
        xml::Node history = found.empty() ? doc.root().appendElement("History") : found.front();
        history.insertBefore(entry.root(), history.firstChild());
        // Newest entry first, and History always last in the file.
        history = doc.root().append(history);

        // With an empty RegNr the entry is still stored in History, but no group member gets the
        // new status.
        if (!regNr.empty()) {
            xml::Removals edit;
            forEachLeft(edit, patient::RegNrGroup(doc, regNr), [&](const xml::Node& member) {
                set(edit, member, "Allergic", flagText(change.allergic));
                set(edit, member, "AllergicHistory", "1");
            });
        }
    });
}

}  // namespace vistrel::records
