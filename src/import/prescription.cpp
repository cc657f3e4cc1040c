#include "import/prescription.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>

#include "core/errors.h"
#include "core/patient_file.h"
#include "core/patient_files.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vistrel::import {

namespace {

// An element of the message found by a path, with whether the default
// namespace in scope there is empty, so a path can go on from it.
struct Found {
    pugi::xml_node node;
    bool plain = true;

    // Its text; 91 when the path found nothing.
    std::string text() const { return xml::Node(node).text(); }
};

// Whether the default namespace is empty at `element`, given what it is at
// its parent.
bool plainAt(pugi::xml_node element, bool parentPlain) {
    pugi::xml_attribute declared = element.attribute("xmlns");
    return declared ? *declared.value() == '\0' : parentPlain;
}

// Visits every element in document order, with whether the default
// namespace is empty at each element from the root down to it; stops when
// `visit` returns true. Each element costs the same whatever its depth:
// pugixml's own walk is a loop, and the depth it counts tells which of the
// elements noted are the ancestors.
template <typename Visit>
void eachElement(const pugi::xml_node& document, Visit visit) {
    struct Walker : pugi::xml_tree_walker {
        explicit Walker(Visit& v) : visit(v) {}
        bool for_each(pugi::xml_node& n) override {
            if (n.type() != pugi::node_element)
                return true;
            // Every ancestor of an element below the document is an element.
            const auto ancestors = static_cast<std::size_t>(depth());
            plain.resize(ancestors);
            plain.push_back(plainAt(n, ancestors == 0 || plain.back()));
            return !visit(n, plain);
        }
        Visit& visit;
        std::vector<char> plain;
    };
    Walker walker(visit);
    pugi::xml_node(document).traverse(walker);
}

// A path into the message: "//A/B" finds B under A anywhere, "A/B" goes on
// from an element found before. The names carry no prefix and match only
// elements in no namespace (no prefix, no default namespace in scope), as
// an XPath name test without a namespace does. Matching walks the message
// once, whatever its depth: no step looks up a namespace among ancestors.
class MessagePath {
public:
    explicit MessagePath(std::string_view path) {
        if (path.substr(0, 2) == "//")
            path.remove_prefix(2);
        while (!path.empty()) {
            std::size_t slash = path.find('/');
            steps_.emplace_back(path.substr(0, slash));
            path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        }
    }

    // "//" paths: the first match in document order, or nothing.
    Found first(const xml::Document& doc) const {
        Found found;
        eachElement(doc.raw(), [&](pugi::xml_node n, const std::vector<char>& plain) {
            if (!endsHere(n, plain))
                return false;
            found = {n, plain.back() != 0};
            return true;
        });
        return found;
    }
    // Every match in document order.
    std::vector<Found> all(const xml::Document& doc) const {
        std::vector<Found> out;
        eachElement(doc.raw(), [&](pugi::xml_node n, const std::vector<char>& plain) {
            if (endsHere(n, plain))
                out.push_back({n, plain.back() != 0});
            return false;
        });
        return out;
    }
    std::string text(const xml::Document& doc) const { return first(doc).text(); }

    // Relative paths: the first match under `from`, in document order.
    Found first(const Found& from) const { return firstUnder(from.node, from.plain, 0); }
    std::string text(const Found& from) const { return first(from).text(); }

    const std::vector<std::string>& steps() const { return steps_; }

private:
    bool matches(pugi::xml_node n, std::size_t step) const {
        const std::string& name = steps_[step];
        const char* own = n.name();
        return own[0] == name[0] && std::strcmp(own, name.c_str()) == 0 && n.type() == pugi::node_element;
    }

    // Whether the element at the end of `plain` ends a match of the whole
    // path, its ancestors taking the steps before the last.
    bool endsHere(pugi::xml_node n, const std::vector<char>& plain) const {
        const std::size_t depth = plain.size();
        if (depth < steps_.size())
            return false;
        for (std::size_t k = 0; k < steps_.size(); ++k, n = n.parent()) {
            const std::size_t step = steps_.size() - 1 - k;
            if (!matches(n, step) || !plain[depth - 1 - k])
                return false;
        }
        return true;
    }

    // The steps are few, so the recursion is shallow.
    Found firstUnder(pugi::xml_node parent, bool parentPlain, std::size_t step) const {
        for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
            if (!matches(c, step))
                continue;
            const bool plain = plainAt(c, parentPlain);
            if (!plain)
                continue;
            if (step + 1 == steps_.size())
                return {c, plain};
            if (Found f = firstUnder(c, plain, step + 1); f.node)
                return f;
        }
        return {};
    }

    std::vector<std::string> steps_;
};

// Relative paths looked up from the same element, all found in one walk
// below it: each gets what MessagePath::first would give it, the first
// match in document order. The walk enters only elements that some path
// goes through.
class MessagePathSet {
public:
    explicit MessagePathSet(std::initializer_list<const MessagePath*> paths) : size_(paths.size()) {
        steps_.emplace_back();
        std::size_t index = 0;
        for (const MessagePath* path : paths) {
            std::size_t at = 0;
            for (const std::string& name : path->steps())
                at = stepTo(at, name);
            steps_[at].ends.push_back(index++);
        }
    }

    // out[i] gets the first match of the i-th path under `from`, or null.
    void first(const Found& from, std::vector<pugi::xml_node>& out) const {
        out.assign(size_, pugi::xml_node());
        std::size_t left = size_;
        walk(0, from.node, from.plain, out, left);
    }

private:
    struct Step {
        std::string name;
        std::vector<std::size_t> next;  // in steps_, each of another name
        std::vector<std::size_t> ends;  // the paths that end here
    };

    std::size_t stepTo(std::size_t from, const std::string& name) {
        for (std::size_t k : steps_[from].next)
            if (steps_[k].name == name)
                return k;
        steps_.push_back({name, {}, {}});
        steps_[from].next.push_back(steps_.size() - 1);
        return steps_.size() - 1;
    }

    // The paths are few steps long, so the recursion is shallow.
    void walk(std::size_t step, pugi::xml_node parent, bool parentPlain, std::vector<pugi::xml_node>& out,
              std::size_t& left) const {
        const Step& here = steps_[step];
        for (pugi::xml_node c = parent.first_child(); c && left != 0; c = c.next_sibling()) {
            const char* name = c.name();
            for (std::size_t k : here.next) {
                const Step& s = steps_[k];
                if (s.name[0] != name[0] || std::strcmp(s.name.c_str(), name) != 0)
                    continue;
                // An instruction has a name too.
                if (c.type() != pugi::node_element)
                    break;
                const bool plain = plainAt(c, parentPlain);
                if (!plain)
                    break;
                for (std::size_t i : s.ends) {
                    if (!out[i]) {
                        out[i] = c;
                        --left;
                    }
                }
                if (!s.next.empty())
                    walk(k, c, plain, out, left);
                break;
            }
        }
    }

    std::vector<Step> steps_;
    std::size_t size_;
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

    // The item's own sources of a new entry, found in one walk of the item,
    // in the order of ItemField.
    MessagePathSet entryFields{&itemId, &vnr, &regNr, &productName, &companyName, &form,
                               &strengthNumber, &strengthUnit, &atcCode, &careCoverage, &packages,
                               &packageSize, &dosage, &repeat, &timeValue, &timeUnit};
};

// Where each source stands in MessagePaths::entryFields.

enum ItemField : std::size_t {
    kItemId,
    kVnr,
    kRegNr,
    kProductName,
    kCompanyName,
    kForm,
    kStrengthNumber,
    kStrengthUnit,
    kAtcCode,
    kCareCoverage,
    kPackages,
    kPackageSize,
    kDosage,
    kRepeat,
    kTimeValue,
    kTimeUnit,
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

// Appends an element with the text, as xml::Node::appendElement does.
pugi::xml_node put(pugi::xml_node parent, const char* name, std::string_view text) {
    pugi::xml_node e = parent.append_child(name);
    if (!text.empty())
        e.append_child(pugi::node_pcdata).set_value(text.data(), text.size());
    return e;
}

// The last twelve children of a new entry, the same in the product list
// and in the article-number request: who prescribed it and when, and the
// state of an entry nobody has touched yet. Returns its Checked.
pugi::xml_node appendEntryTail(pugi::xml_node p, MessageWide& wide) {
    put(p, "PrescribedBy", wide.prescriber());
    put(p, "PrescribedTimestamp", wide.issued());
    const pugi::xml_node checked = put(p, "Checked", "1");
    put(p, "ExtendedMedicalInfo", "");
    put(p, "ExtendedMedicalInfoBy", "");
    put(p, "ExtendedMedicalInfoTimestamp", "");
    put(p, "InsertedBy", wide.prescriber());
    put(p, "InsertedTimestamp", wide.issued());
    put(p, "TakenOutBy", "");
    put(p, "TakenOutTimestamp", "");
    put(p, "Allergic", "0");
    put(p, "AllergicHistory", "0");
    return checked;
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

// A new entry made for an item, with the children the merge reads and
// writes, and whether the item gave its RegNr or the clock made it.
struct NewEntry {
    xml::Node product, regNr, checked;
    bool regNrGiven = false;
};

// An entry of the list as the merge meets it. RegNr never changes during
// an import, so it is read once.
struct ListEntry {
    xml::Node node;
    bool hasRegNr = false;
    std::string regNr;
};

ListEntry listEntry(pugi::xml_node n) {
    xml::Node node(n);
    xml::Node regNr = node.child("RegNr");
    return {node, !regNr.isNull(), regNr ? regNr.text() : std::string()};
}

// An older entry of the new entry's medicine, its fields read in the order
// the merge has always read them, so that a missing field or a flag that
// is no number raises the same error.
struct OlderEntry {
    xml::Node checked;
    bool current = false;          // Checked is 1
    bool allergicHistory = false;  // AllergicHistory is 1
    bool handsOn = false;          // it has a note or a warning
    std::string note, allergic;
};

OlderEntry readOlder(xml::Node older) {
    OlderEntry o;
    o.checked = older.child("Checked");
    o.current = toNumber(o.checked.text()) == 1;
    o.allergicHistory = toNumber(older.child("AllergicHistory").text()) == 1;
    o.note = older.child("ExtendedMedicalInfo").text();
    o.allergic = older.child("Allergic").text();
    // The warning is converted also beside a note.
    const bool warned = toNumber(o.allergic) != 0;
    o.handsOn = !o.note.empty() || warned;
    return o;
}

void handOn(xml::Node product, const std::string& note, const std::string& allergic) {
    product.child("ExtendedMedicalInfo").setText(note);
    product.child("Allergic").setText(allergic);
}

// Whether each child of the entry holds text alone, as in every file this
// program writes. Then nothing inside a field of it is another entry or the
// list, so the merge changes none of its fields but its own Checked.
bool fieldsHoldText(pugi::xml_node entry) {
    for (pugi::xml_node field = entry.first_child(); field; field = field.next_sibling())
        for (pugi::xml_node c = field.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element)
                return false;
    return true;
}

// Merges the items of one message into the patient document. The entries
// a merge meets are the ones merged before it in this import, newest
// first, then the file's own in document order; the last one met with a
// note or a warning hands them on. Where the file has entries before its
// list (never one this program wrote) that order differs from document
// order, but not the outcome: a new entry carries only what the file's own
// entries handed on to it, and it never fails a merge.
//
// The entries are indexed by RegNr and each is read once, so the time
// grows with the items and the file's entries, not with their product. A
// damaged file whose entries hold elements in their fields (another entry,
// the list) may have such a field changed or removed by the merge itself:
// there every item meets every entry again.
class ImportMerge {
public:
    explicit ImportMerge(xml::Document& patDoc) : patDoc_(patDoc) {
        bool plain = true;
        for (const xml::Node& n : patient::AllProducts(patDoc)) {
            entries_.push_back(listEntry(n.raw()));
            xml::Node id = n.child("ID"), vnr = n.child("Vnr"), issued = n.child("PrescribedTimestamp");
            if (id && vnr && issued)
                known_.emplace(id.text(), Prescription{vnr.text(), issued.text(), entries_.back().regNr});
            plain = plain && fieldsHoldText(n.raw());
        }
        list_ = patDoc.firstElement("MedicalList");
        walk_ = !plain;
        if (walk_)
            return;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const ListEntry& e = entries_[i];
            if (!e.hasRegNr)
                firstWithoutRegNr_ = std::min(firstWithoutRegNr_, i);
            else if (!e.regNr.empty())
                medicines_[e.regNr].fileEntries.push_back(i);
        }
    }

    // Whether the file held this very prescription before the import: an
    // entry with its ID, article number and prescription time, and its
    // RegNr when the message gave one (an empty one became the time of an
    // earlier import). The ID alone is not enough: set "A_B" with item "c"
    // and set "A" with item "B_c" both give "A_B_c". The file holds texts
    // as a save and a load leave them, so the product's are compared in
    // that form.
    bool known(xml::Node product, bool regNrGiven) const {
        auto [from, to] = known_.equal_range(patient::StoredText(product.child("ID").text()));
        if (from == to)
            return false;
        const std::string vnr = patient::StoredText(product.child("Vnr").text());
        const std::string issued = patient::StoredText(product.child("PrescribedTimestamp").text());
        const std::string regNr = regNrGiven ? patient::StoredText(product.child("RegNr").text()) : std::string();
        for (auto it = from; it != to; ++it) {
            const Prescription& p = it->second;
            if (p.vnr == vnr && p.issued == issued && (!regNrGiven || p.regNr == regNr))
                return true;
        }
        return false;
    }

    void merge(const NewEntry& entry) {
        if (walk_)
            mergeMeetingEach(entry.product);
        else
            mergeIndexed(entry);
    }

private:
    // What the entries of one RegNr hand on to the next entry of it. An
    // entry merged in this import is current, as every new entry is, and
    // carries only what the file's entries handed it; those are met after
    // it and hand the same on again.
    struct Medicine {
        std::vector<std::size_t> fileEntries;  // in entries_, until met
        bool met = false;
        std::vector<xml::Node> current;  // the Checked of those that are 1
        bool allergicHistory = false;
        // The last of the file's entries with a note or a warning.
        std::optional<std::pair<std::string, std::string>> note;
    };

    void mergeIndexed(const NewEntry& entry) {
        const xml::Node& product = entry.product;
        Medicine& m = medicines_[entry.regNr.text()];
        if (!m.met) {
            // The first merge meets the file's entries up to the first one
            // without RegNr, which fails it; no merge meets them again.
            for (std::size_t i : m.fileEntries) {
                if (i > firstWithoutRegNr_)
                    break;
                const OlderEntry o = readOlder(entries_[i].node);
                if (o.current)
                    m.current.push_back(o.checked);
                m.allergicHistory = m.allergicHistory || o.allergicHistory;
                if (o.handsOn)
                    m.note.emplace(o.note, o.allergic);
            }
            if (firstWithoutRegNr_ != kNone)
                raisePlatform(err::kObjectNotSet);
            m.met = true;
            m.fileEntries = {};
        }
        for (const xml::Node& checked : m.current)
            checked.setText("0");
        m.current.clear();
        if (m.allergicHistory)
            product.child("AllergicHistory").setText("1");
        if (m.note)
            handOn(product, m.note->first, m.note->second);
        place(product);
        m.current.push_back(entry.checked);
    }

    void mergeMeetingEach(xml::Node product) {
        std::optional<std::string> newRegNr;
        auto meet = [&](const ListEntry& e) {
            if (edit_.removed(e.node))
                return;
            if (!e.hasRegNr)
                raisePlatform(err::kObjectNotSet);
            MergeOlderEntry(edit_, e.node, e.regNr, product, newRegNr);
        };
        for (auto it = added_.rbegin(); it != added_.rend(); ++it)
            meet(*it);
        for (const ListEntry& e : entries_)
            meet(e);
        added_.push_back(listEntry(place(product).raw()));
    }

    // Puts the product first in the list, making the list when there is none.
    xml::Node place(xml::Node product) {
        if (list_.isNull() || edit_.removed(list_)) {
            list_ = patDoc_.root().appendElement("MedicalList");
            edit_.made(list_);
        }
        xml::Node placed = list_.insertBefore(product, list_.firstChild());
        edit_.made(placed);
        return placed;
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    xml::Document& patDoc_;
    std::vector<ListEntry> entries_;  // the file's own, in document order
    bool walk_ = false;
    // Indexed merge.
    std::unordered_map<std::string, Medicine> medicines_;  // by RegNr
    std::size_t firstWithoutRegNr_ = kNone;
    // Merge that meets every entry.
    std::vector<ListEntry> added_;  // merged in this import, oldest first
    xml::Removals edit_;
    struct Prescription {
        std::string vnr, issued, regNr;
    };
    std::unordered_multimap<std::string, Prescription> known_;  // by ID
    xml::Node list_;
};

// An element after the patient document's root that holds the products of
// an import while they wait to be merged; removed with what is left in it,
// also when the import fails.
class ProductHolder {
public:
    explicit ProductHolder(xml::Document& doc) : doc_(doc.raw()), node_(doc_.append_child("Products")) {}
    ~ProductHolder() { doc_.remove_child(node_); }
    ProductHolder(const ProductHolder&) = delete;
    ProductHolder& operator=(const ProductHolder&) = delete;

    pugi::xml_node node() const { return node_; }

private:
    pugi::xml_document& doc_;
    pugi::xml_node node_;
};

}  // namespace

bool IsSafePnr(std::string_view pnr) {
    if (pnr == "." || pnr == "..")
        return false;
    // <pnr>.xml must fit in a name of the file system.
    constexpr std::size_t kLongestName = 255;
    if (pnr.size() + 4 > kLongestName)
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

namespace {

// The Windows parser let one code through: content invalid against a DTD or
// schema, in a document that is well-formed. pugixml never validates, so
// such a message simply loads; every condition it does report is a
// well-formedness error (or an unreadable file) and refuses the message.
[[noreturn]] void refuseMessage(const xml::Document& msg) {
    AppError damaged = prescriptionFileDamaged(msg.parseReason());
    // A message that could not be read at all may well be read later.
    const std::int32_t code = msg.parseErrorCode();
    const bool machine =
        code == xml::parse::kFileNotFound || code == xml::parse::kIoError || code == xml::parse::kOutOfMemory;
    throw AppError(damaged.number(), damaged.description(), machine);
}

}  // namespace

xml::Document LoadMessage(const std::string& path) {
    xml::Document msg;
    if (!msg.loadFile(path))
        refuseMessage(msg);
    return msg;
}

xml::Document ParseMessage(std::string_view bytes) {
    xml::Document msg;
    if (!msg.loadBytes(bytes))
        refuseMessage(msg);
    return msg;
}

namespace {

// The text of a field found under an item, as xml::Node::text() gives it
// (91 when nothing was found). A text of one piece is read where it stands;
// `spare` holds one of several.
std::string_view fieldText(pugi::xml_node field, std::string& spare) {
    if (field) {
        const pugi::xml_node first = field.first_child();
        if (!first)
            return {};
        const pugi::xml_node_type type = first.type();
        if ((type == pugi::node_pcdata || type == pugi::node_cdata) && !first.next_sibling())
            return first.value();
    }
    spare = xml::Node(field).text();
    return spare;
}

// Appends one Product per item to `into`, in message order, noting each
// in `made` when asked for. The fields are read in the order of the entry's
// children, so a message missing several fails on the first of them.
void buildProducts(const xml::Document& xmlDoc, const Clock& clock, pugi::xml_node into,
                   std::vector<NewEntry>* made) {
    const MessagePaths& at = paths();
    MessageWide wide(xmlDoc);
    std::vector<pugi::xml_node> f;
    std::string spare, joined;
    for (const Found& item : at.items.all(xmlDoc)) {
        at.entryFields.first(item, f);
        pugi::xml_node p = into.append_child("Product");
        joined = wide.setId();
        joined += '_';
        joined += fieldText(f[kItemId], spare);
        put(p, "ID", joined);
        put(p, "Vnr", fieldText(f[kVnr], spare));
        std::string_view regNr = fieldText(f[kRegNr], spare);
        const bool regNrGiven = !regNr.empty();
        if (!regNrGiven) {
            spare = dateTimeDigits(clock.now());
            regNr = spare;
        }
        const pugi::xml_node regNrElement = put(p, "RegNr", regNr);
        put(p, "ProductName", fieldText(f[kProductName], spare));
        put(p, "CompanyName", fieldText(f[kCompanyName], spare));
        put(p, "Form", fieldText(f[kForm], spare));
        joined = fieldText(f[kStrengthNumber], spare);
        joined += ' ';
        joined += fieldText(f[kStrengthUnit], spare);
        put(p, "Str", joined);
        put(p, "ATCcode", fieldText(f[kAtcCode], spare));
        put(p, "SubstitutionType", "");
        put(p, "CareCoverageType", fieldText(f[kCareCoverage], spare));
        put(p, "NumberOfPackages", fieldText(f[kPackages], spare));
        put(p, "PackageSize", fieldText(f[kPackageSize], spare));
        put(p, "UnstructuredDosageAdmin", f[kDosage] ? fieldText(f[kDosage], spare) : std::string_view());
        const std::string_view repeat = fieldText(f[kRepeat], spare);
        put(p, "DispensingRepeatNumber", repeat);
        if (toNumber(repeat) > 1) {
            put(p, "TimeValue", fieldText(f[kTimeValue], spare));
            put(p, "TimeUnit", fieldText(f[kTimeUnit], spare));
        }
        const pugi::xml_node checked = appendEntryTail(p, wide);
        if (made)
            made->push_back({xml::Node(p), xml::Node(regNrElement), xml::Node(checked), regNrGiven});
    }
}

}  // namespace

xml::Document BuildNefXML(const xml::Document& xmlDoc, const Clock& clock) {
    xml::Document list = newProductList();
    buildProducts(xmlDoc, clock, list.root().raw(), nullptr);
    return list;
}

void MergeOlderEntry(xml::Removals& edit, xml::Node older, const std::string& olderRegNr, xml::Node product,
                     std::optional<std::string>& newRegNr) {
    if (olderRegNr.empty())
        return;
    if (!newRegNr)
        newRegNr = product.child("RegNr").text();
    if (olderRegNr != *newRegNr)
        return;
    const OlderEntry o = readOlder(older);
    if (o.current)
        edit.setText(o.checked, "0");
    if (o.allergicHistory)
        product.child("AllergicHistory").setText("1");
    // The last entry met with a note or a warning (the oldest) wins.
    if (o.handsOn)
        handOn(product, o.note, o.allergic);
}

std::string ReadPrescriptionFile(AppContext& ctx, const std::string& sPath) {
    return ImportMessage(ctx, LoadMessage(sPath));
}

std::string ImportMessage(AppContext& ctx, const xml::Document& msg) {
    const MessagePaths& at = paths();
    const std::string pnr = at.pnr.text(msg);
    // The number comes from outside and becomes part of a path.
    if (!IsSafePnr(pnr))
        return {};

    patient::PatientFiles(ctx).changeOrCreate(pnr, [&](xml::Document& patDoc) {
        patient::ImportPatientField(patDoc, "FamilyName").setText(at.familyName.text(msg));
        patient::ImportPatientField(patDoc, "FirstGivenName").setText(at.firstGivenName.text(msg));
        patient::ImportPatientField(patDoc, "Pnr").setText(pnr);
        patient::ImportPatientField(patDoc, "StreetName").setText(at.street.text(msg));
        patient::ImportPatientField(patDoc, "PostalCode").setText(at.postalCode.text(msg));
        patient::ImportPatientField(patDoc, "City").setText(at.city.text(msg));

        // Before the products are made: they are no entries of the file.
        ImportMerge merge(patDoc);
        // The products are made in the patient's document, beside its root,
        // and moved into the list as they are merged, not copied; those not
        // merged go with their holder.
        ProductHolder holder(patDoc);
        std::vector<NewEntry> made;
        buildProducts(msg, ctx.clock, holder.node(), &made);
        for (const NewEntry& entry : made) {
            // A message whose deletion failed is met again at the next scan: its
            // items are in the file already and must not be merged twice.
            if (!merge.known(entry.product, entry.regNrGiven))
                merge.merge(entry);
        }
    });
    return pnr;
}

xml::Document BuildVnrXML(const xml::Document& xmlDoc) {
    const MessagePaths& at = paths();
    MessageWide wide(xmlDoc);
    xml::Document request = newProductList();
    xml::Node root = request.root();
    for (const Found& item : at.items.all(xmlDoc)) {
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
        appendEntryTail(p.raw(), wide);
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
