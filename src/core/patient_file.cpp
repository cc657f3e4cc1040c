#include "core/patient_file.h"

#include <algorithm>

#include "core/errors.h"
#include "core/module1.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vistrel::patient {

std::string PatientFilePath(const std::string& dataPath, const std::string& pnr) {
    return dataPath + pnr + ".xml";
}

xml::Document NewPatientXML() {
    xml::Document doc;
    doc.appendDeclaration();
    xml::Node data = doc.appendRoot("Patient").appendElement("PatientData");
    for (const char* field : kPatientDataFields)
        data.appendElement(field, "");
    return doc;
}

namespace {

xml::Document loadScrambled(const std::string& path, bool removeTabs) {
    std::string bytes = files::readAllBytes(path);
    decodeBytes(bytes);
    if (removeTabs)
        bytes.erase(std::remove(bytes.begin(), bytes.end(), '\t'), bytes.end());
    xml::Document doc;
    if (!doc.loadLatin1(bytes)) {
        AppError damaged = patientFileDamaged(doc.parseReason());
        // Out of memory says nothing about the file.
        throw AppError(damaged.number(), damaged.description(),
                       doc.parseErrorCode() == xml::parse::kOutOfMemory);
    }
    return doc;
}

}  // namespace

xml::Document LoadPatientFile(const std::string& path) {
    return loadScrambled(path, true);
}

xml::Document LoadPatientFileKeepingTabs(const std::string& path) {
    return loadScrambled(path, false);
}

std::string StoredText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t')
            continue;
        if (c == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            continue;
        }
        out += c;
    }
    return out;
}

void SavePatientFile(const xml::Document& doc, const std::string& path) {
    std::string bytes = utf8ToLatin1WithReferences(doc.xml(), canEncode);
    encodeBytes(bytes);
    files::writeAllBytes(path, bytes);
}

xml::Node PatientField(const xml::Document& doc, std::string_view field) {
    return doc.selectSingle("//Patient/PatientData/" + std::string(field));
}

xml::Node ImportPatientField(const xml::Document& doc, std::string_view field) {
    // What //PatientData/<field> selects first, without a pass over the list.
    return doc.firstElement(field, "PatientData");
}

xml::Node PatientDataNode(const xml::Document& doc) {
    return doc.selectSingle("//PatientData");
}

std::vector<xml::Node> MedicalLists(const xml::Document& doc) {
    return doc.selectAll("//MedicalList");
}

std::vector<xml::Node> AllProducts(const xml::Document& doc) {
    return doc.selectAll("//Product");
}

xml::Node ProductById(const xml::Document& doc, const std::string& id) {
    return doc.selectSingle("//Product[ID = $id]", {{"id", id}});
}

std::vector<xml::Node> RegNrGroup(const xml::Document& doc, const std::string& regNr) {
    return doc.selectAll("//Product[RegNr = $regnr]", {{"regnr", regNr}});
}

std::vector<xml::Node> CurrentProducts(const xml::Document& doc) {
    return doc.selectAll("//Product[Checked = \"1\"]");
}

std::vector<xml::Node> NotCurrentProducts(const xml::Document& doc) {
    return doc.selectAll("//Product[Checked = \"0\"]");
}

std::vector<xml::Node> NotedProducts(const xml::Document& doc) {
    return doc.selectAll(
        "//Product[(ExtendedMedicalInfo != \"\" or Allergic = 1) and (not(RegNr = preceding::RegNr))]");
}

std::vector<xml::Node> HistoryElements(const xml::Document& doc) {
    return doc.selectAll("//History");
}

std::vector<xml::Node> HistoryEntries(const xml::Document& doc, const std::string& regNr) {
    return doc.selectAll("//AllergicHistory[RegNr = $regnr]", {{"regnr", regNr}});
}

}  // namespace vistrel::patient
