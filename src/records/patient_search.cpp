/*
 * Finds patient files in the data folder from a typed search text and reads a patient's details
 * for display. SearchPatient treats a long text as a full number and opens that one file. It
 * treats a short text as a prefix: it lists each XML file whose name begins with the text, then
 * loads the file to check that its stored Pnr begins with the text too. Both prefix tests go
 * through BeginsWithIgnoringCase, which compares the folded forms of both sides. PnrOfEntry takes
 * back the number from the list format that AddPatientToList builds.
 */
#include "records/patient_search.h"

#include <algorithm>

#include "core/patient_file.h"
#include "core/patient_files.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vistrel::records {

namespace {

// Upper case for ASCII and the Latin-1 letters, on UTF-8 text; other bytes
// stay as they are. Folding keeps every character's length in bytes.
std::string foldCase(std::string s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 'a' && c <= 'z') {
            s[i] = static_cast<char>(c - 32);
        } else if (c == 0xC3 && i + 1 < s.size()) {
            const auto n = static_cast<unsigned char>(s[i + 1]);
            if (n >= 0xA0 && n <= 0xBE && n != 0xB7)  // à..þ except ÷
                s[i + 1] = static_cast<char>(n - 0x20);
            ++i;
        }
    }
    return s;
}

void AddPatientToList(const std::string& path, const std::string& pnr,
                      const std::function<void(const std::string&)>& add) {
    const xml::Document doc = patient::LoadPatientFileKeepingTabs(path);
    const std::string stored = patient::PatientField(doc, "Pnr").text();
    // The stored Pnr is checked as well as the file name, so a file whose name matches but whose
    // content holds another number is left out.
    if (BeginsWithIgnoringCase(stored, pnr))
        add(stored + " " + isolated(patient::PatientField(doc, "FamilyName").text()));
}

}  // namespace

std::string WithoutHyphens(const std::string& typed) {
    std::string text = typed;
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    return text;
}

bool BeginsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    // Only the first prefix.size() bytes of text are folded and compared; a text shorter than the
    // prefix fails before any folding.
    return text.size() >= prefix.size() &&
           foldCase(text.substr(0, prefix.size())) == foldCase(prefix);
}

void SearchPatient(const std::string& dataPath, const std::string& text,
                   const std::function<void(const std::string&)>& add,
                   const std::function<void(const std::string&)>& open) {
    // characterCount counts characters rather than bytes; more than 11 means 12 or more, which is
    // taken as naming one patient.
    if (characterCount(text) > 11) {
        // The folder's errors as a listing gives them, without the listing.
        files::checkFolderListable(dataPath);
        const std::string path = patient::PatientFilePath(dataPath, text);
        if (files::fileExists(path) && files::endsInXml(files::getFile(path).name))
            open(text);
        return;
    }
    // Files are visited in listing order, and the name test runs first, so only files whose names
    // match are loaded.
    for (const std::string& name : files::listFileNames(dataPath)) {
        if (BeginsWithIgnoringCase(name, text) && files::endsInXml(name))
            AddPatientToList(files::join(dataPath, name), text, add);
    }
}

std::string PnrOfEntry(const std::string& entry) {
    // Without a blank, find gives npos and the whole entry comes back.
    return entry.substr(0, entry.find(' '));
}

PatientDetails ReadPatientDetails(AppContext& ctx, const std::string& pnr) {
    const patient::SharedDocument doc = patient::PatientFiles(ctx).load(pnr);
    auto field = [&doc](const char* name) { return patient::PatientField(*doc, name).text(); };
    PatientDetails d;
    d.pnr = field("Pnr");
    // address is the only text here not passed through isolated.
    d.name = isolated(field("FirstGivenName")) + " " + isolated(field("FamilyName"));
    d.address = field("StreetName");
    d.zipCity = isolated(field("PostalCode")) + " " + isolated(field("City"));
    return d;
}

}  // namespace vistrel::records
