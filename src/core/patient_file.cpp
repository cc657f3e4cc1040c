#include "core/patient_file.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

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
    // Most files hold no TAB: one memchr pass finds that.
    const std::size_t tab = removeTabs ? bytes.find('\t') : std::string::npos;
    if (tab != std::string::npos)
        bytes.erase(std::remove(bytes.begin() + static_cast<std::ptrdiff_t>(tab), bytes.end(), '\t'), bytes.end());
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

SharedDocument LoadedPatientFile::reload(const std::string& path) {
    // The stamp first: a write between it and the read only makes the next
    // look load again.
    forget();
    std::optional<files::FileStamp> stamp = files::stampOf(path);
    auto doc = std::make_shared<xml::Document>(LoadPatientFile(path));
    path_ = path;
    stamp_ = stamp;
    doc_ = doc;
    return doc;
}

SharedDocument LoadedPatientFile::load(const std::string& path) {
    if (stamp_ && path == path_ && files::stampOf(path) == stamp_)
        return doc_;
    return reload(path);
}

void LoadedPatientFile::keep(const std::string& path, const SavedVersion& saved, xml::Document doc) {
    forget();
    if (!saved.stamp || !saved.loadsAsSaved)
        return;
    doc_ = std::make_shared<xml::Document>(std::move(doc));
    path_ = path;
    stamp_ = saved.stamp;
}

void LoadedPatientFile::forget() {
    stamp_.reset();
    doc_.reset();
}

std::optional<VersionedDocument> LoadedPatientFile::take(const std::string& path) {
    std::optional<VersionedDocument> out;
    if (stamp_ && doc_ && path == path_ && doc_.use_count() == 1)
        out = VersionedDocument{std::move(*doc_), *stamp_};
    forget();
    return out;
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

SavedVersion SavePatientFile(const xml::Document& doc, const std::string& path) {
    const std::string text = doc.xml();
    // A load drops every TAB and reads a CR as a line end; the
    // serialisation writes both as they are. One memchr pass for each
    // (find_first_of calls memchr once per character).
    const bool loadsAsSaved = text.find('\t') == std::string::npos && text.find('\r') == std::string::npos;
    std::string bytes = utf8ToLatin1WithReferences(text, canEncode);
    encodeBytes(bytes);
    return {files::writeAllBytes(path, bytes), loadsAsSaved};
}

namespace {

bool named(pugi::xml_node n, std::string_view name) {
    return n.type() == pugi::node_element && name == n.name();
}

}  // namespace

xml::Node PatientField(const xml::Document& doc, std::string_view field) {
    // What //Patient/PatientData/<field> selects first, found by a walk in
    // document order that stops there: near the top of every patient file.
    return xml::Node(doc.raw().find_node([&](pugi::xml_node n) {
        return named(n, field) && named(n.parent(), "PatientData") && named(n.parent().parent(), "Patient");
    }));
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


xml::Node ProductById(const xml::Document& doc, const std::string& id) {
    // What //Product[ID = $id] selects first, without a pass over the rest
    // of the list: any ID child of the entry may hold the value.
    return xml::Node(doc.raw().find_node([&](pugi::xml_node n) {
        if (!named(n, "Product"))
            return false;
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
            if (named(c, "ID") && xml::Node(c).text() == id)
                return true;
        return false;
    }));
}

std::vector<xml::Node> RegNrGroup(const xml::Document& doc, const std::string& regNr) {
    return doc.selectAll("//Product[RegNr = $regnr]", {{"regnr", regNr}});
}


namespace {

// Names are compared a first letter ahead of the rest: most elements of a
// patient file fail on the first letter.
bool isElement(pugi::xml_node n, const char* name) {
    const char* own = n.name();
    return own[0] == name[0] && std::strcmp(own, name) == 0 && n.type() == pugi::node_element;
}

bool isXPathSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// number(text) = 1 in XPath: blanks around an optional minus sign and
// digits with at most one decimal point; nothing else is a number.
bool xpathNumberIsOne(std::string_view text) {
    while (!text.empty() && isXPathSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isXPathSpace(text.back()))
        text.remove_suffix(1);
    bool digits = false;
    bool point = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else if (!(c == '-' && i == 0))
            return false;
    }
    if (!digits)
        return false;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value == 1;
}

// The product's own test: a non-empty note or a warning, and no RegNr
// equal to one that ended before it.
bool isNoted(pugi::xml_node product, const std::unordered_set<std::string>& earlierRegNrs) {
    bool flagged = false;
    for (pugi::xml_node c = product.first_child(); c && !flagged; c = c.next_sibling()) {
        if (isElement(c, "ExtendedMedicalInfo"))
            flagged = !xml::Node(c).text().empty();
        else if (isElement(c, "Allergic"))
            flagged = xpathNumberIsOne(xml::Node(c).text());
    }
    if (!flagged)
        return false;
    for (pugi::xml_node c = product.first_child(); c; c = c.next_sibling())
        if (isElement(c, "RegNr") && earlierRegNrs.count(xml::Node(c).text()))
            return false;
    return true;
}

// The same test read in one look at each child, for an entry whose child
// elements hold one piece of text at most (every entry the program writes):
// `regNrs` gets the texts of its RegNr children. False, with nothing
// decided, when some child holds more.
bool readPlainProduct(pugi::xml_node product, bool& flagged, std::vector<std::string_view>& regNrs) {
    flagged = false;
    regNrs.clear();
    for (pugi::xml_node c = product.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        std::string_view text;
        if (const pugi::xml_node first = c.first_child()) {
            const pugi::xml_node_type type = first.type();
            if ((type != pugi::node_pcdata && type != pugi::node_cdata) || first.next_sibling())
                return false;
            text = first.value();
        }
        const char* name = c.name();
        if (name[0] == 'R' && std::strcmp(name, "RegNr") == 0)
            regNrs.push_back(text);
        else if (!flagged && name[0] == 'E' && std::strcmp(name, "ExtendedMedicalInfo") == 0)
            flagged = !text.empty();
        else if (!flagged && name[0] == 'A' && std::strcmp(name, "Allergic") == 0)
            flagged = xpathNumberIsOne(text);
    }
    return true;
}

}  // namespace

namespace {

// Every Product of the file, in document order. A file as the program
// writes it has them all in the MedicalList lists under the root: those
// are read directly, and a count of //Product (cheap, inside the parser's
// library) confirms that there are no others; otherwise the whole document
// is walked.
std::vector<pugi::xml_node> productsOf(const xml::Document& doc) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node list = doc.raw().document_element().first_child(); list; list = list.next_sibling())
        if (isElement(list, "MedicalList"))
            for (pugi::xml_node p = list.first_child(); p; p = p.next_sibling())
                if (isElement(p, "Product"))
                    out.push_back(p);
    static const pugi::xpath_query count("count(//Product)");
    if (count.evaluate_number(doc.raw()) == static_cast<double>(out.size()))
        return out;
    out.clear();
    xml::walkElements(
        doc.raw(),
        [&out](pugi::xml_node n) {
            if (isElement(n, "Product"))
                out.push_back(n);
            return false;
        },
        [](pugi::xml_node) {});
    return out;
}

}  // namespace

std::vector<xml::Node> AllProducts(const xml::Document& doc) {
    const std::vector<pugi::xml_node> products = productsOf(doc);
    return {products.begin(), products.end()};
}

namespace {

// Whether `node` is, or holds, an element named Product.
bool holdsProduct(pugi::xml_node node) {
    if (isElement(node, "Product"))
        return true;
    bool found = false;
    xml::walkElements(
        node, [&found](pugi::xml_node n) { return found = isElement(n, "Product"); }, [](pugi::xml_node) {});
    return found;
}

}  // namespace

bool VisitProductsInLists(const xml::Document& doc, const std::function<void(const xml::Node&)>& visit) {
    const pugi::xml_node root = doc.raw().document_element();
    bool noneElsewhere = !isElement(root, "Product");
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (!isElement(child, "MedicalList")) {
            noneElsewhere = noneElsewhere && !holdsProduct(child);
            continue;
        }
        for (pugi::xml_node p = child.first_child(); p; p = p.next_sibling()) {
            if (isElement(p, "Product"))
                visit(xml::Node(p));
            else
                noneElsewhere = noneElsewhere && !holdsProduct(p);
        }
    }
    return noneElsewhere;
}

CurrentAndNotCurrent ProductsByChecked(const xml::Document& doc) {
    CurrentAndNotCurrent out;
    for (pugi::xml_node product : productsOf(doc)) {
        out.all.emplace_back(product);
        // Checked = "1" (or "0"): any Checked child with that text.
        bool one = false;
        bool zero = false;
        for (pugi::xml_node c = product.first_child(); c; c = c.next_sibling()) {
            if (!isElement(c, "Checked"))
                continue;
            const std::string text = xml::Node(c).text();
            one = one || text == "1";
            zero = zero || text == "0";
        }
        if (one)
            out.current.emplace_back(product);
        if (zero)
            out.notCurrent.emplace_back(product);
    }
    return out;
}

std::vector<xml::Node> CurrentProducts(const xml::Document& doc) {
    return ProductsByChecked(doc).current;
}

std::vector<xml::Node> NotCurrentProducts(const xml::Document& doc) {
    return ProductsByChecked(doc).notCurrent;
}

std::vector<xml::Node> NotedProducts(const xml::Document& doc) {
    // The selection
    //   //Product[(ExtendedMedicalInfo != "" or Allergic = 1) and (not(RegNr = preceding::RegNr))]
    // in one walk in document order: the preceding axis compares every entry
    // with every RegNr before it, which takes seconds on a long list. The
    // RegNr elements that precede a node are those whose end lies before it,
    // so each RegNr's text is recorded as the walk leaves it. A plain entry
    // (readPlainProduct) is decided in one look at its children and not
    // entered: a child holding text alone is no entry with a note or a
    // warning, and its RegNr children end before anything after it begins.
    std::unordered_set<std::string> earlierRegNrs;
    std::vector<xml::Node> out;
    std::vector<std::string_view> own;
    const auto earlier = [&earlierRegNrs](std::string_view regNr) {
        return earlierRegNrs.count(std::string(regNr)) != 0;
    };
    const pugi::xml_node top = doc.raw();
    pugi::xml_node n = top.first_child();
    while (n) {
        if (n.type() == pugi::node_element) {
            bool enter = true;
            if (isElement(n, "Product")) {
                bool flagged = false;
                if (readPlainProduct(n, flagged, own)) {
                    if (flagged && std::none_of(own.begin(), own.end(), earlier))
                        out.emplace_back(n);
                    for (std::string_view regNr : own)
                        earlierRegNrs.emplace(regNr);
                    enter = false;
                } else if (isNoted(n, earlierRegNrs)) {
                    out.emplace_back(n);
                }
            }
            if (const pugi::xml_node c = enter ? n.first_child() : pugi::xml_node()) {
                n = c;
                continue;
            }
        }
        // Up and on: every element left on the way.
        while (n) {
            if (isElement(n, "RegNr"))
                earlierRegNrs.insert(xml::Node(n).text());
            if (const pugi::xml_node next = n.next_sibling()) {
                n = next;
                break;
            }
            n = n.parent();
            if (n == top)
                n = pugi::xml_node();
        }
    }
    return out;
}

std::vector<xml::Node> HistoryElements(const xml::Document& doc) {
    return doc.selectAll("//History");
}

std::vector<xml::Node> HistoryEntries(const xml::Document& doc, const std::string& regNr) {
    return doc.selectAll("//AllergicHistory[RegNr = $regnr]", {{"regnr", regNr}});
}

}  // namespace vistrel::patient
