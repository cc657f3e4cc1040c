/*
 * Builds the XML text of patient-file pieces for tests. productXml writes one Product entry from
 * ordered defaults, and historyXml writes one AllergicHistory entry. patientDoc wraps products and
 * history in a Patient document and parses it.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/xml.h"

namespace vistrel::test {

// A product entry with every child, each value overridable; children named
// in `omit` are left out.
inline std::string productXml(const std::map<std::string, std::string>& values,
                              const std::set<std::string>& omit = {}) {
    // A vector, not a map, so the children come out in this fixed file order rather than sorted by
    // name.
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
        // Omission wins over an override. For example, values {Checked:"0"} with omit {Allergic}
        // gives <Checked>0</Checked> and no Allergic child at all.
        if (omit.count(name))
            continue;
        auto it = values.find(name);
        // Keys in `values` that are not among the defaults are ignored, so only these 26 children
        // can appear.
        out += "<" + name + ">" + (it == values.end() ? value : it->second) + "</" + name + ">";
    }
    return out + "</Product>";
}

inline std::string historyXml(const std::string& regNr, const std::string& status, const std::string& reason,
                              const std::string& by = "Dr Berg",
                              const std::string& time = "2024-03-05 14:05:33") {
    // Each argument is pasted into the text as given, so markup characters in it become part of
    // the XML.
    return "<AllergicHistory><RegNr>" + regNr + "</RegNr><AllergicStatusHistory>" + status +
           "</AllergicStatusHistory><AllergicInfoHistory>" + reason + "</AllergicInfoHistory>"
           "<AllergicInfoByHistory>" + by + "</AllergicInfoByHistory><AllergicInfoTimestampHistory>" +
           time + "</AllergicInfoTimestampHistory></AllergicHistory>";
}

inline xml::Document patientDoc(const std::string& products, const std::string& history = "") {
    xml::Document doc;
    // PatientData is always empty here, and History is added only for a non-empty `history`.
    const std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Patient><PatientData/>"
                             "<MedicalList>" + products + "</MedicalList>" +
                             (history.empty() ? "" : "<History>" + history + "</History>") + "</Patient>";
    // A parse failure marks the test failed but still returns the document.
    EXPECT_TRUE(doc.loadXml(text)) << doc.parseReason();
    return doc;
}

}  // namespace vistrel::test
