#pragma once

#include <functional>
#include <string>

#include "core/app_context.h"

namespace vistrel::records {

// The search text: what the user typed without its hyphens (blanks stay).
std::string WithoutHyphens(const std::string& typed);

// Whether `text` begins with `prefix`, letter case aside.
bool BeginsWithIgnoringCase(const std::string& text, const std::string& prefix);

// Searches the data folder for `text`. The folder is listed first, so a
// missing folder raises for every search. A text of 12 characters or more
// names one patient: when <data path><text>.xml exists, `open` is called
// with the text; a missing file calls nothing. A shorter text lists every
// patient file whose name and stored Pnr begin with it, calling `add` with
// "<Pnr> <FamilyName>" for each, in the folder's order; an error ends the
// listing there, the entries added before it stay.
void SearchPatient(const std::string& dataPath, const std::string& text,
                   const std::function<void(const std::string&)>& add,
                   const std::function<void(const std::string&)>& open);

// The personal identity number of a list entry: what stands before its
// first blank.
std::string PnrOfEntry(const std::string& entry);

// What the details dialog shows of a patient file.
struct PatientDetails {
    std::string pnr;
    std::string name;     // first given name, a blank, family name
    std::string address;  // street name
    std::string zipCity;  // postcode, a blank, city
};
// Reads <data path><pnr>.xml through the context's kept document; raises the
// file system's errors, errPatientFile and 91 for a missing element.
PatientDetails ReadPatientDetails(AppContext& ctx, const std::string& pnr);

}  // namespace vistrel::records
