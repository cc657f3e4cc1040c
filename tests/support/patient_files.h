#pragma once

#include <map>
#include <string>

#include "patient_docs.h"

namespace vistrel::test {

// The plain text of a patient file: PatientData with its nine children
// (values overridable), the products in a MedicalList, then History when
// `history` is given.
inline std::string patientText(const std::string& products, const std::string& history = "",
                               const std::map<std::string, std::string>& data = {}) {
    static const char* const fields[] = {"FamilyName", "FirstGivenName", "Pnr", "StreetName", "PostalCode",
                                         "City", "GeneralInfo", "GeneralInfoBy", "GeneralInfoTimestamp"};
    static const std::map<std::string, std::string> defaults = {
        {"FamilyName", "Andersson"}, {"FirstGivenName", "Åsa"}, {"Pnr", "191212121212"}};
    std::string out = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Patient><PatientData>";
    for (const char* f : fields) {
        auto it = data.find(f);
        auto d = defaults.find(f);
        const std::string value = it != data.end() ? it->second : d != defaults.end() ? d->second : "";
        out += std::string("<") + f + ">" + value + "</" + f + ">";
    }
    out += "</PatientData><MedicalList>" + products + "</MedicalList>";
    if (!history.empty())
        out += "<History>" + history + "</History>";
    return out + "</Patient>";
}

}  // namespace vistrel::test
