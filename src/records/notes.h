#pragma once

#include <string>

#include "core/app_context.h"
#include "core/patient_edit.h"
#include "platform/xml.h"

namespace vistrel::records {

// A stored text with the line breaks a text box holds: one line feed each,
// whether the file held CR LF, a lone CR or a line feed.
std::string LinesForBox(const std::string& stored);

// "<by> - <time>": how the windows show who changed a text and when.
std::string ChangedBy(const std::string& by, const std::string& time);

// A check box's value from a stored flag: the text read as a whole number
// (13 when it is not a number); ticked when that is 1.
bool FlagTicks(const std::string& text);

// ---- The notes window ----

// What the note panel shows for one product entry.
struct NotePanel {
    std::string caption;  // "Notering för patient ang: <medicine>, ordinerat av: <prescriber>"
    std::string note;     // lines as LinesForBox gives them
    bool allergic = false;
    bool historyButton = false;  // AllergicHistory is 1
    std::string changed;         // ChangedBy of the note
};
// The panel of product `id`, `medicine` being the row's medicine text. 91
// when the product or one of its elements is missing, 13 for a flag that
// is not a number.
NotePanel ReadNotePanel(const xml::Document& doc, const std::string& id, const std::string& medicine);

// Each write below loads the whole file of patient `pnr` (53 when there is
// none), changes it and saves it safely through the one change path; an
// error before the save leaves the file as it was. A product or element
// that is missing raises 91.

// GeneralInfo with its stamp. Returns the stamp written.
patient::AuditStamp SaveGeneralInfo(AppContext& ctx, const std::string& pnr, const std::string& text);

// The note of every product of the RegNr group of product `id`, with a
// stamp each; nothing changes for an empty RegNr, yet the file is written.
// Returns the stamp to show.
patient::AuditStamp SaveNote(AppContext& ctx, const std::string& pnr, const std::string& id,
                             const std::string& note);

// Note emptied and warning cleared, with a stamp, on product `id` and on
// its RegNr group (the product alone when its RegNr is empty). History
// entries and AllergicHistory flags stay.
void DeleteNote(AppContext& ctx, const std::string& pnr, const std::string& id);

// ---- The patient window ----

// A click on the tick box of product `id`: a current medicine (Checked 1 as
// a number) is taken out, with who and when in TakenOutBy and
// TakenOutTimestamp; any other is put in, with InsertedBy and
// InsertedTimestamp. 13 for a Checked that is not a number.
void TakeInOrOut(AppContext& ctx, const std::string& pnr, const std::string& id);

// ---- The medicine note window ----

struct MedicalNote {
    std::string caption;  // "Notering om: <name> <form> <strength> <maker>, ordinerat av: <prescriber>"
    std::string note;     // lines as LinesForBox gives them
    bool allergic = false;
};
// Patient `pnr`'s product `id`; the file system's 53 when the file is missing.
MedicalNote ReadMedicalNote(AppContext& ctx, const std::string& pnr, const std::string& id);

// "OK": warning and note, with a stamp each, on the RegNr group of product
// `id`; nothing changes for an empty RegNr, yet the file is written.
void SaveMedicalNote(AppContext& ctx, const std::string& pnr, const std::string& id, bool allergic,
                     const std::string& note);

// ---- The hypersensitivity status change ----

struct StatusChange {
    bool allergic = false;  // the new status
    std::string reason;     // as typed, line breaks included; may be empty
};

// A history entry of the medicine `regNr` with the change and a stamp: the
// root of a document of its own, to be moved into a patient document.
xml::Document CreateAllergicHistoryNode(const AppContext& ctx, const std::string& regNr,
                                        const StatusChange& change);

// Which window changes the status: the notes window also marks the product
// itself as having a history, whatever its RegNr.
enum class StatusWindow { MedicineNote, Notes };

// The entry for product `id` put first in History (made when missing), and
// History moved to be the root's last child; the new status and the
// history flag on the product's RegNr group (none for an empty RegNr).
void SaveAllergicHistory(AppContext& ctx, const std::string& pnr, const std::string& id,
                         const StatusChange& change, StatusWindow window);

}  // namespace vistrel::records
