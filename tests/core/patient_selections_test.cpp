/*
 * Checks that the patient field and product lookups pick the same element as the matching XPath
 * selectSingle call, over hand-written documents that include unusual nesting, order and
 * duplicates. A local load helper parses each text for both tests. Each test loops over documents
 * and names, comparing results with ==, so a name with no match must give the same empty result as
 * the selection.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/patient_file.h"

using namespace vistrel;

namespace {

// Returns the document even when parsing fails, so the comparison still runs; the EXPECT marks the
// failure and prints the reason and text.
xml::Document load(const std::string& text) {
    xml::Document doc;
    EXPECT_TRUE(doc.loadXml(text)) << doc.parseReason() << text;
    return doc;
}

}  // namespace

// The walks stand for XPath selections: they must pick the very element
// the selection picks first, also in files no program writes.
TEST(PatientSelections, AFieldIsWhatTheSelectionPicksFirst) {
    // Cases cover PatientData after another sibling, a Patient nested inside a field, a root that
    // is not Patient, repeated fields and two PatientData elements, where the first in document
    // order must win.
    const char* docs[] = {
        "<Patient><PatientData><GeneralInfo>a</GeneralInfo></PatientData></Patient>",
        "<Patient><PatientData/></Patient>",
        "<Patient><MedicalList/><PatientData><GeneralInfo>late</GeneralInfo></PatientData></Patient>",
        "<Patient><PatientData><FamilyName><Patient><PatientData><GeneralInfo>nested</GeneralInfo></PatientData>"
        "</Patient></FamilyName><GeneralInfo>outer</GeneralInfo></PatientData></Patient>",
        "<Root><PatientData><GeneralInfo>no Patient</GeneralInfo></PatientData>"
        "<Patient><PatientData><GeneralInfo>b</GeneralInfo><GeneralInfo>c</GeneralInfo></PatientData></Patient>"
        "</Root>",
        "<Patient><Other><GeneralInfo>x</GeneralInfo></Other><PatientData><x/><GeneralInfo>y</GeneralInfo>"
        "</PatientData><PatientData><GeneralInfo>z</GeneralInfo></PatientData></Patient>",
    };
    for (const char* text : docs) {
        const xml::Document doc = load(text);
        for (const char* field : {"GeneralInfo", "FamilyName", "Missing"})
            EXPECT_TRUE(patient::PatientField(doc, field) ==
                        doc.selectSingle(std::string("//Patient/PatientData/") + field))
                << text << " " << field;
    }
}

TEST(PatientSelections, AProductByIdIsWhatTheSelectionPicksFirst) {
    // Cases cover repeated IDs, a product with two ID children, an ID whose value joins child
    // elements, a leading space, products nested in products or outside MedicalList, and empty
    // IDs.
    const std::string docs[] = {
        "<Patient><MedicalList><Product><ID>a</ID></Product><Product><ID>b</ID></Product>"
        "<Product><ID>a</ID></Product></MedicalList></Patient>",
        "<Patient><MedicalList><Product><Vnr>1</Vnr><ID>x</ID><ID>b</ID></Product></MedicalList></Patient>",
        "<Patient><MedicalList><Product><ID><i>a</i><i>\"b'</i></ID></Product><Product><ID> b</ID></Product>"
        "</MedicalList></Patient>",
        "<Patient><History><Product><ID>b</ID></Product></History><MedicalList><Product><X><ID>a</ID></X>"
        "<Product><ID>a</ID></Product></Product><Product><ID>a</ID></Product></MedicalList></Patient>",
        "<Patient><MedicalList><Product/><Product><ID/></Product></MedicalList></Patient>",
    };
    for (const std::string& text : docs) {
        const xml::Document doc = load(text);
        // The id is bound as an XPath variable, so the quotes in "a\"b'" need no escaping, and ""
        // checks matching against an empty ID.
        for (const char* id : {"a", "b", " b", "a\"b'", "", "none"})
            EXPECT_TRUE(patient::ProductById(doc, id) == doc.selectSingle("//Product[ID = $id]", {{"id", id}}))
                << text << " [" << id << "]";
    }
}
