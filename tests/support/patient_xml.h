#pragma once

// The texts of patient files and their entries, for the tests.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/patient_file.h"
#include "platform/xml.h"

namespace vistrel::test {

// A product entry with every child, each value overridable; children named
// in `omit` are left out.
inline std::string productXml(const std::map<std::string, std::string>& values,
                              const std::set<std::string>& omit = {}) {
    static const std::vector<std::pair<std::string, std::string>> defaults = {
        {"ID", "S1_1"}, {"Vnr", "100001"}, {"RegNr", "5001"}, {"ProductName", "Alvedon"},
        {"CompanyName", "Bolaget AB"}, {"Form", "Tablett"}, {"Str", "500 mg"}, {"ATCcode", "N02BE01"},
        {"SubstitutionType", ""}, {"CareCoverageType", "HSL"}, {"NumberOfPackages", "2"},
        {"PackageSize", "100 st"}, {"UnstructuredDosageAdmin", "1 vid behov"},
        {"DispensingRepeatNumber", "3"}, {"PrescribedBy", "Dr Svensson"},
        {"PrescribedTimestamp", "2024-03-05 14:05"}, {"Checked", "1"}, {"ExtendedMedicalInfo", ""},
        {"ExtendedMedicalInfoBy", ""}, {"ExtendedMedicalInfoTimestamp", ""},
        {"InsertedBy", "Dr Svensson"}, {"InsertedTimestamp", "2024-03-05 14:05"}, {"TakenOutBy", ""},
        {"TakenOutTimestamp", ""}, {"Allergic", "0"}, {"AllergicHistory", "0"}};
    std::string out = "<Product>";
    for (const auto& [name, value] : defaults) {
        if (omit.count(name))
            continue;
        auto it = values.find(name);
        out += "<" + name + ">" + (it == values.end() ? value : it->second) + "</" + name + ">";
    }
    return out + "</Product>";
}

inline std::string historyXml(const std::string& regNr, const std::string& status, const std::string& reason,
                              const std::string& by = "Dr Berg",
                              const std::string& time = "2024-03-05 14:05:33") {
    return "<AllergicHistory><RegNr>" + regNr + "</RegNr><AllergicStatusHistory>" + status +
           "</AllergicStatusHistory><AllergicInfoHistory>" + reason + "</AllergicInfoHistory>"
           "<AllergicInfoByHistory>" + by + "</AllergicInfoByHistory><AllergicInfoTimestampHistory>" +
           time + "</AllergicInfoTimestampHistory></AllergicHistory>";
}

// PatientData's nine children in file order, each with its value in `data`
// (empty when not given).
inline std::string patientDataXml(const std::map<std::string, std::string>& data) {
    static const char* const fields[] = {"FamilyName", "FirstGivenName", "Pnr", "StreetName", "PostalCode",
                                         "City", "GeneralInfo", "GeneralInfoBy", "GeneralInfoTimestamp"};
    std::string out;
    for (const char* f : fields) {
        auto it = data.find(f);
        out += std::string("<") + f + ">" + (it != data.end() ? it->second : "") + "</" + f + ">";
    }
    return out;
}

// The text of a patient file: PatientData holding `patientData`, then
// `lists` as they stand.
inline std::string patientFileXml(const std::string& patientData, const std::string& lists) {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Patient><PatientData>" + patientData +
           "</PatientData>" + lists + "</Patient>";
}

// The products in a MedicalList, then History when `history` is given.
inline std::string listsXml(const std::string& products, const std::string& history) {
    return "<MedicalList>" + products + "</MedicalList>" + (history.empty() ? "" : "<History>" + history + "</History>");
}

// The plain text of a patient file: PatientData with its nine children
// (values overridable; a name and number unless told otherwise), the
// products in a MedicalList, then History when `history` is given.
inline std::string patientText(const std::string& products, const std::string& history = "",
                               const std::map<std::string, std::string>& data = {}) {
    std::map<std::string, std::string> values = {
        {"FamilyName", "Andersson"}, {"FirstGivenName", "Åsa"}, {"Pnr", "191212121212"}};
    for (const auto& [name, value] : data)
        values[name] = value;
    return patientFileXml(patientDataXml(values), listsXml(products, history));
}

// A patient document with an empty PatientData.
inline xml::Document patientDoc(const std::string& products, const std::string& history = "") {
    xml::Document doc;
    EXPECT_TRUE(doc.loadXml(patientFileXml("", listsXml(products, history)))) << doc.parseReason();
    return doc;
}

// A list entry as an earlier import stored it: every child, short values.
inline std::string storedEntryXml(const std::string& id, const std::string& regNr, const std::string& checked = "1",
                                  const std::string& note = "", const std::string& allergic = "0",
                                  const std::string& allergicHistory = "0") {
    return productXml({{"ID", id}, {"Vnr", "1"}, {"RegNr", regNr}, {"ProductName", "P"}, {"CompanyName", "C"},
                       {"Form", "F"}, {"Str", "1 mg"}, {"ATCcode", "A"}, {"SubstitutionType", ""},
                       {"CareCoverageType", "F"}, {"NumberOfPackages", "1"}, {"PackageSize", "1"},
                       {"UnstructuredDosageAdmin", ""}, {"DispensingRepeatNumber", "1"}, {"PrescribedBy", "D"},
                       {"PrescribedTimestamp", "T"}, {"Checked", checked}, {"ExtendedMedicalInfo", note},
                       {"ExtendedMedicalInfoBy", "U"}, {"ExtendedMedicalInfoTimestamp", "2024-01-01 10:00:00"},
                       {"InsertedBy", "D"}, {"InsertedTimestamp", "T"}, {"TakenOutBy", ""},
                       {"TakenOutTimestamp", ""}, {"Allergic", allergic}, {"AllergicHistory", allergicHistory}});
}

// A patient file as an earlier import stored it: every field set, the
// entries in a MedicalList (none without entries), then `after` as it stands.
inline std::string storedPatientXml(const std::string& pnr, const std::string& products,
                                    const std::string& after = "") {
    return patientFileXml(
        patientDataXml({{"FamilyName", "Gammal"}, {"FirstGivenName", "Namn"}, {"Pnr", pnr},
                        {"StreetName", "Gamla gatan 1"}, {"PostalCode", "11111"}, {"City", "Förr"},
                        {"GeneralInfo", "Pollenallergi"}, {"GeneralInfoBy", "Doktor A"},
                        {"GeneralInfoTimestamp", "2023-12-01 08:00:00"}}),
        (products.empty() ? std::string() : "<MedicalList>" + products + "</MedicalList>") + after);
}

// One child of every entry of the stored patient file at `path`, in file
// order; the document is kept while its nodes are read.
inline std::vector<std::string> storedColumn(const std::string& path, const char* name) {
    std::vector<std::string> out;
    const xml::Document doc = patient::LoadPatientFile(path);
    for (const xml::Node& p : patient::AllProducts(doc))
        out.push_back(p.child(name).text());
    return out;
}

// `inner` inside `depth` nested elements <a>: far deeper than any real
// file, for the code that must not walk a tree by recursion.
inline std::string nested(int depth, const std::string& inner = "") {
    std::string out;
    out.reserve(static_cast<std::size_t>(depth) * 7 + inner.size());
    for (int i = 0; i < depth; ++i)
        out += "<a>";
    out += inner;
    for (int i = 0; i < depth; ++i)
        out += "</a>";
    return out;
}
constexpr int kDeep = 200000;

}  // namespace vistrel::test
