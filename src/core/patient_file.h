#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/xml.h"

namespace vistrel::patient {

// The nine children of PatientData, in document order.
inline constexpr const char* kPatientDataFields[] = {
    "FamilyName", "FirstGivenName", "Pnr", "StreetName", "PostalCode",
    "City", "GeneralInfo", "GeneralInfoBy", "GeneralInfoTimestamp"};

// <data path><pnr>.xml, joined without a separator.
std::string PatientFilePath(const std::string& dataPath, const std::string& pnr);

// A new patient document: declaration, Patient, PatientData with its nine
// empty children. Not stored.
xml::Document NewPatientXML();

// Read whole, unscramble, remove every TAB, parse; raises errPatientFile
// when the text does not parse, and the file system's error when the file
// cannot be read.
xml::Document LoadPatientFile(const std::string& path);
// The same without the TAB removal (the search window's listing).
xml::Document LoadPatientFileKeepingTabs(const std::string& path);

// A text as a patient file gives it back after a save and a load: without
// TAB characters, every line end (CR LF, CR) a line feed.
std::string StoredText(std::string_view text);

// What a save wrote: the file's new version (none when another program
// wrote into it at once), and whether a load of that version gives back the
// saved document node for node (not so when a text holds a TAB or a CR,
// which the load removes or turns into a line feed).
struct SavedVersion {
    std::optional<files::FileStamp> stamp;
    bool loadsAsSaved = false;
};

// Serialise, scramble, replace the whole file safely. Characters that the
// scrambling cannot carry are written as numeric character references, so
// whatever a user typed survives a save and a load.
SavedVersion SavePatientFile(const xml::Document& doc, const std::string& path);

// A patient document as the windows read it; none of them changes it.
using SharedDocument = std::shared_ptr<const xml::Document>;

// A document of the caller's own with the version of the file it stands for.
struct VersionedDocument {
    xml::Document doc;
    files::FileStamp stamp;
};

// The last patient file loaded, kept while the file on disk is the same
// version: windows that read a patient's file again and again (every row
// they select) parse it once per version.
class LoadedPatientFile {
public:
    // Loads the file whatever was kept.
    SharedDocument reload(const std::string& path);
    // The kept document when `path` is still that version, else a reload.
    SharedDocument load(const std::string& path);
    // `doc` was just saved to `path` as `saved`: it stands for that version,
    // so the next load need not parse the file again. Kept only when the save
    // has a version and a load would give back the same document; otherwise
    // the next load parses.
    void keep(const std::string& path, const SavedVersion& saved, xml::Document doc);
    // Lets go of the kept document.
    void forget();
    bool holds() const { return doc_ != nullptr; }
    // Lets go of the kept document, handing it over when it is of `path`
    // and no reader holds it: a change may edit it instead of parsing the
    // file again, once it has seen the file still at that version.
    std::optional<VersionedDocument> take(const std::string& path);

private:
    std::string path_;
    std::optional<files::FileStamp> stamp_;
    std::shared_ptr<xml::Document> doc_;
};

// ---- Selections ----
// Values (an ID, a RegNr) are bound as XPath variables, never spliced in.

// //Patient/PatientData/<field>
xml::Node PatientField(const xml::Document& doc, std::string_view field);
// //PatientData/<field> (the import's form of the same selection)
xml::Node ImportPatientField(const xml::Document& doc, std::string_view field);
// //PatientData
xml::Node PatientDataNode(const xml::Document& doc);
// //MedicalList
std::vector<xml::Node> MedicalLists(const xml::Document& doc);
// //Product, in document order: newest first
std::vector<xml::Node> AllProducts(const xml::Document& doc);
// Gives `visit` each Product entry of the MedicalList lists under the root,
// in document order, without a look inside it. True when nothing else in
// the file (the root, its other children, the lists' other children) is or
// holds a Product: then, unless an entry holds one inside itself, they are
// exactly what //Product selects.
bool VisitProductsInLists(const xml::Document& doc, const std::function<void(const xml::Node&)>& visit);
// //Product[ID = id]: the first in document order, or null
xml::Node ProductById(const xml::Document& doc, const std::string& id);
// //Product[RegNr = r]: the RegNr group, newest first
std::vector<xml::Node> RegNrGroup(const xml::Document& doc, const std::string& regNr);
// //Product[Checked = "1"] and //Product[Checked = "0"], each in document
// order, and //Product itself; all from one walk of the document.
struct CurrentAndNotCurrent {
    std::vector<xml::Node> current;
    std::vector<xml::Node> notCurrent;
    std::vector<xml::Node> all;
};
CurrentAndNotCurrent ProductsByChecked(const xml::Document& doc);
std::vector<xml::Node> CurrentProducts(const xml::Document& doc);
std::vector<xml::Node> NotCurrentProducts(const xml::Document& doc);

// Entries with a note or a warning whose RegNr no earlier entry has: one
// per medicine, the newest.
std::vector<xml::Node> NotedProducts(const xml::Document& doc);
// //History
std::vector<xml::Node> HistoryElements(const xml::Document& doc);
// //AllergicHistory[RegNr = r]: the history entries of one medicine
std::vector<xml::Node> HistoryEntries(const xml::Document& doc, const std::string& regNr);

}  // namespace vistrel::patient
