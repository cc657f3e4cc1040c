#include "import/prescription.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "core/errors.h"
#include "core/patient_file.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vistrel::import {

namespace {

// Paths into the message name elements without a prefix, and they are to
// match only elements in no namespace. pugixml's name test ignores a
// default namespace, so every step also asks for an empty namespace URI.
std::string noNamespace(std::string_view path) {
    std::string out;
    out.reserve(path.size() * 2);
    std::size_t i = 0;
    while (i < path.size()) {
        if (path[i] == '/') {
            out += '/';
            ++i;
            continue;
        }
        std::size_t end = path.find('/', i);
        if (end == std::string_view::npos)
            end = path.size();
        out.append(path.substr(i, end - i));
        out += "[namespace-uri()='']";
        i = end;
    }
    return out;
}

// A child element by name, without compiling a query: the merge reads a
// few children of every entry in the file.
xml::Node childOf(xml::Node parent, const char* name) {
    for (pugi::xml_node c = parent.raw().first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(c.name(), name) == 0)
            return xml::Node(c);
    return {};
}

// A path into the message, compiled once for the run.
class MessagePath {
public:
    explicit MessagePath(std::string_view path) : query_(noNamespace(path).c_str()) {}

    // The first element the path finds from the context, or null.
    xml::Node first(pugi::xml_node context) const { return xml::Node(context.select_node(query_).node()); }
    // Its text; 91 when the path finds nothing.
    std::string text(const xml::Node& context) const { return first(context.raw()).text(); }
    std::string text(const xml::Document& doc) const { return first(doc.raw()).text(); }

    std::vector<xml::Node> all(const xml::Document& doc) const {
        pugi::xpath_node_set found = doc.raw().select_nodes(query_);
        found.sort();
        std::vector<xml::Node> out;
        for (const pugi::xpath_node& n : found)
            out.emplace_back(n.node());
        return out;
    }

private:
    pugi::xpath_query query_;
};

struct MessagePaths {
    // The patient.
    MessagePath pnr{"//SubjectOfCare/PatientMatchingInfo/PatientId/IdValue"};
    MessagePath familyName{"//SubjectOfCare/PatientMatchingInfo/PersonNameDetails/StructuredPersonName/FamilyName"};
    MessagePath firstGivenName{
        "//SubjectOfCare/PatientMatchingInfo/PersonNameDetails/StructuredPersonName/FirstGivenName"};
    MessagePath street{"//SubjectOfCare/PatientMatchingInfo/Address/StructuredAddress/StreetName"};
    MessagePath postalCode{"//SubjectOfCare/PatientMatchingInfo/Address/PostalCode"};
    MessagePath city{"//SubjectOfCare/PatientMatchingInfo/Address/StructuredAddress/City"};

    // The items; paths without "//" start at the item.
    MessagePath items{"//PrescriptionItemDetails"};
    MessagePath setId{"//PrescriptionSetId"};
    MessagePath itemId{"PrescriptionItemId"};
    MessagePath vnr{"PrescribedMedicinalProduct/MedicinalProduct/ManufacturedProductId/ProductId"};
    MessagePath regNr{"RegNr"};
    MessagePath productName{"Pnmn"};
    MessagePath companyName{"Tknm"};
    MessagePath form{"Berf"};
    MessagePath strengthNumber{"Strnum"};
    MessagePath strengthUnit{"Strenh"};
    MessagePath atcCode{"Atccode"};
    MessagePath careCoverage{"PaymentDetails/PaymentConditions/CareCoverageType"};
    MessagePath packages{"PrescribedMedicinalProduct/MedicinalProduct/Package/NumberOfPackages"};
    MessagePath packageSize{"Forpstl"};
    MessagePath dosage{
        "PrescribedMedicinalProduct/InstructionsForUse/UnstructuredInstructionsForUse/UnstructuredDosageAdmin"};
    MessagePath repeat{"PrescribedMedicinalProduct/RepeatDispensingInstructions/DispensingRepeatNumber"};
    MessagePath timeValue{"PrescribedMedicinalProduct/RepeatDispensingInstructions/TimeInterval/TimeValue"};
    MessagePath timeUnit{"PrescribedMedicinalProduct/RepeatDispensingInstructions/TimeInterval/TimeUnit"};
    MessagePath prescriber{
        "//NewPrescriptionMessage/PrescriptionMessage/MessageSender/HealthcareAgent/HealthcareParty/"
        "HealthcarePerson/Name"};
    MessagePath issued{
        "//NewPrescriptionMessage/PrescriptionMessage/GeneralPrescriptionMessageInformation/"
        "IdOfMessageByOriginator/IssueDateAndTimeOfMessage"};
};

const MessagePaths& paths() {
    static const MessagePaths compiled;
    return compiled;
}

// The "//" paths of the items give the same element for every item; each is
// looked up once, when an item first needs it, so a missing one fails just
// where it would fail if looked up every time.
class MessageWide {
public:
    explicit MessageWide(const xml::Document& msg) : msg_(msg) {}
    const std::string& setId() { return get(setId_, paths().setId); }
    const std::string& prescriber() { return get(prescriber_, paths().prescriber); }
    const std::string& issued() { return get(issued_, paths().issued); }

private:
    const std::string& get(std::optional<std::string>& value, const MessagePath& path) {
        if (!value)
            value = path.text(msg_);
        return *value;
    }
    const xml::Document& msg_;
    std::optional<std::string> setId_, prescriber_, issued_;
};

// The last twelve children of a new entry, the same in the product list
// and in the article-number request: who prescribed it and when, and the
// state of an entry nobody has touched yet.
void appendEntryTail(xml::Node p, MessageWide& wide) {
    p.appendElement("PrescribedBy", wide.prescriber());
    p.appendElement("PrescribedTimestamp", wide.issued());
    p.appendElement("Checked", "1");
    p.appendElement("ExtendedMedicalInfo", "");
    p.appendElement("ExtendedMedicalInfoBy", "");
    p.appendElement("ExtendedMedicalInfoTimestamp", "");
    p.appendElement("InsertedBy", wide.prescriber());
    p.appendElement("InsertedTimestamp", wide.issued());
    p.appendElement("TakenOutBy", "");
    p.appendElement("TakenOutTimestamp", "");
    p.appendElement("Allergic", "0");
    p.appendElement("AllergicHistory", "0");
}

// yyyyMMddHHmmss: the RegNr of an item that has none.
std::string dateTimeDigits(const DateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

xml::Document newProductList() {
    xml::Document list;
    list.appendDeclaration();
    list.appendRoot("VnrCheck");
    return list;
}

// An entry of the list as the merge meets it. RegNr never changes during
// an import, so it is read once.
struct ListEntry {
    xml::Node node;
    bool hasRegNr = false;
    std::string regNr;
};

ListEntry listEntry(pugi::xml_node n) {
    xml::Node node(n);
    xml::Node regNr = childOf(node, "RegNr");
    return {node, !regNr.isNull(), regNr ? regNr.text() : std::string()};
}

// One older entry met by the merge of `product`: of the same medicine, it
// stops being current and hands its note and flags on.
void mergeOlder(xml::Node older, const std::string& olderRegNr, xml::Node product,
                std::optional<std::string>& newRegNr) {
    if (olderRegNr.empty())
        return;
    if (!newRegNr)
        newRegNr = childOf(product, "RegNr").text();
    if (olderRegNr != *newRegNr)
        return;
    xml::Node checked = childOf(older, "Checked");
    if (toNumber(checked.text()) == 1)
        checked.setText("0");
    if (toNumber(childOf(older, "AllergicHistory").text()) == 1)
        childOf(product, "AllergicHistory").setText("1");
    // Both are read and converted always; the last entry met with a note or
    // a warning (the oldest) wins.
    const std::string note = childOf(older, "ExtendedMedicalInfo").text();
    const std::string allergic = childOf(older, "Allergic").text();
    const bool warned = toNumber(allergic) != 0;
    if (!note.empty() || warned) {
        childOf(product, "ExtendedMedicalInfo").setText(note);
        childOf(product, "Allergic").setText(allergic);
    }
}

// Merges the items of one message into the patient document with one pass
// over the list instead of one per item. The entries a merge meets are the
// ones merged before it in this import, newest first, then the file's own
// in document order. Where the file has entries before its list (never one
// this program wrote) that order differs from document order, but not the
// outcome: a new entry carries only what the file's own entries handed on
// to it, and it never fails a merge.
class ImportMerge {
public:
    explicit ImportMerge(xml::Document& patDoc) : patDoc_(patDoc) {
        for (const xml::Node& n : patient::AllProducts(patDoc)) {
            entries_.push_back(listEntry(n.raw()));
            if (xml::Node id = childOf(n, "ID"))
                ids_.insert(id.text());
        }
        list_ = patDoc.firstElement("MedicalList");
    }

    // Whether an entry with this ID stood in the file before the import.
    bool known(const std::string& id) const { return ids_.count(id) != 0; }

    void merge(xml::Node product) {
        std::optional<std::string> newRegNr;
        auto meet = [&](const ListEntry& e) {
            if (!e.hasRegNr)
                raisePlatform(err::kObjectNotSet);
            mergeOlder(e.node, e.regNr, product, newRegNr);
        };
        for (auto it = added_.rbegin(); it != added_.rend(); ++it)
            meet(*it);
        for (const ListEntry& e : entries_)
            meet(e);
        if (list_.isNull())
            list_ = patDoc_.root().appendElement("MedicalList");
        added_.push_back(listEntry(list_.insertBefore(product, list_.firstChild()).raw()));
    }

private:
    xml::Document& patDoc_;
    std::vector<ListEntry> entries_;  // the file's own, in document order
    std::vector<ListEntry> added_;    // merged in this import, oldest first
    std::unordered_set<std::string> ids_;
    xml::Node list_;
};

}  // namespace

bool IsSafePnr(std::string_view pnr) {
    if (pnr == "." || pnr == "..")
        return false;
    std::size_t pos = 0;
    while (pos < pnr.size()) {
        unsigned int code = nextCodePoint(pnr, pos);
        if (code == 0xFFFFFFFFu || code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F))
            return false;
        if (code == '/' || code == '\\')
            return false;
    }
    return true;
}

xml::Document LoadMessage(const std::string& path) {
    xml::Document msg;
    // The Windows parser let one code through: content invalid against a DTD
    // or schema, in a document that is well-formed. pugixml never validates,
    // so such a message simply loads; every condition it does report is a
    // well-formedness error (or an unreadable file) and refuses the message.
    if (!msg.loadFile(path))
        throw prescriptionFileDamaged(msg.parseReason());
    return msg;
}

xml::Document BuildNefXML(const xml::Document& xmlDoc, const Clock& clock) {
    const MessagePaths& at = paths();
    MessageWide wide(xmlDoc);
    xml::Document list = newProductList();
    xml::Node root = list.root();
    for (const xml::Node& item : at.items.all(xmlDoc)) {
        xml::Node p = root.appendElement("Product");
        p.appendElement("ID", wide.setId() + "_" + at.itemId.text(item));
        p.appendElement("Vnr", at.vnr.text(item));
        std::string regNr = at.regNr.text(item);
        if (regNr.empty())
            regNr = dateTimeDigits(clock.now());
        p.appendElement("RegNr", regNr);
        p.appendElement("ProductName", at.productName.text(item));
        p.appendElement("CompanyName", at.companyName.text(item));
        p.appendElement("Form", at.form.text(item));
        p.appendElement("Str", at.strengthNumber.text(item) + " " + at.strengthUnit.text(item));
        p.appendElement("ATCcode", at.atcCode.text(item));
        p.appendElement("SubstitutionType", "");
        p.appendElement("CareCoverageType", at.careCoverage.text(item));
        p.appendElement("NumberOfPackages", at.packages.text(item));
        p.appendElement("PackageSize", at.packageSize.text(item));
        xml::Node dosage = at.dosage.first(item.raw());
        p.appendElement("UnstructuredDosageAdmin", dosage ? dosage.text() : std::string());
        const std::string repeat = at.repeat.text(item);
        p.appendElement("DispensingRepeatNumber", repeat);
        if (toNumber(repeat) > 1) {
            p.appendElement("TimeValue", at.timeValue.text(item));
            p.appendElement("TimeUnit", at.timeUnit.text(item));
        }
        appendEntryTail(p, wide);
    }
    return list;
}

xml::Document& InsertProductNode(xml::Document& patDoc, xml::Node product) {
    std::vector<xml::Node> lists = patient::MedicalLists(patDoc);
    xml::Node list = lists.empty() ? xml::Node() : lists.front();

    std::optional<std::string> newRegNr;
    for (const xml::Node& older : patient::AllProducts(patDoc))
        mergeOlder(older, childOf(older, "RegNr").text(), product, newRegNr);

    // A new list goes last under the root; placing it before the entry is
    // put into it gives the same document.
    if (list.isNull())
        list = patDoc.root().appendElement("MedicalList");
    list.insertBefore(product, list.firstChild());
    return patDoc;
}

std::string ReadPrescriptionFile(AppContext& ctx, const std::string& sPath) {
    xml::Document msg = LoadMessage(sPath);
    const MessagePaths& at = paths();
    const std::string pnr = at.pnr.text(msg);
    // The number comes from outside and becomes part of a path.
    if (!IsSafePnr(pnr))
        return {};

    const std::string patientPath = patient::PatientFilePath(ctx.login.gDataPath, pnr);
    xml::Document patDoc =
        files::fileExists(patientPath) ? patient::LoadPatientFile(patientPath) : patient::NewPatientXML();

    patient::ImportPatientField(patDoc, "FamilyName").setText(at.familyName.text(msg));
    patient::ImportPatientField(patDoc, "FirstGivenName").setText(at.firstGivenName.text(msg));
    patient::ImportPatientField(patDoc, "Pnr").setText(pnr);
    patient::ImportPatientField(patDoc, "StreetName").setText(at.street.text(msg));
    patient::ImportPatientField(patDoc, "PostalCode").setText(at.postalCode.text(msg));
    patient::ImportPatientField(patDoc, "City").setText(at.city.text(msg));

    xml::Document products = BuildNefXML(msg, ctx.clock);
    ImportMerge merge(patDoc);
    for (const xml::Node& product : products.selectAll("//Product")) {
        // A message whose deletion failed is met again at the next scan: its
        // items are in the file already and must not be merged twice.
        if (merge.known(childOf(product, "ID").text()))
            continue;
        merge.merge(product);
    }

    patient::SavePatientFile(patDoc, patientPath);
    return pnr;
}

xml::Document BuildVnrXML(const xml::Document& xmlDoc) {
    const MessagePaths& at = paths();
    MessageWide wide(xmlDoc);
    xml::Document request = newProductList();
    xml::Node root = request.root();
    for (const xml::Node& item : at.items.all(xmlDoc)) {
        xml::Node p = root.appendElement("Product");
        p.appendElement("ID", wide.setId() + "_" + at.itemId.text(item));
        p.appendElement("Vnr", at.vnr.text(item));
        for (const char* empty : {"RegNr", "ProductName", "CompanyName", "Form", "Str", "ATCcode",
                                  "SubstitutionType"})
            p.appendElement(empty, "");
        p.appendElement("CareCoverageType", at.careCoverage.text(item));
        p.appendElement("NumberOfPackages", at.packages.text(item));
        p.appendElement("PackageSize", "");
        p.appendElement("UnstructuredDosageAdmin", at.dosage.text(item));
        p.appendElement("DispensingRepeatNumber", at.repeat.text(item));
        p.appendElement("TimeValue", at.timeValue.text(item));
        p.appendElement("TimeUnit", at.timeUnit.text(item));
        appendEntryTail(p, wide);
    }
    return request;
}

xml::Document CheckVnr(AppContext& ctx, const xml::Document& xmlDoc) {
    xml::Document request = BuildVnrXML(xmlDoc);
    HttpResponse answer = ctx.http.post(ctx.login.gServer + "/vistrel/vnr.asp", request.encodedXml());
    xml::Document doc;
    if (!doc.loadBytes(answer.body))
        throw vnrCheckError(doc.parseReason());
    return doc;
}

}  // namespace vistrel::import
