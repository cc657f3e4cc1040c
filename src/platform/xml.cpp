#include "platform/xml.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/xml_chars.h"
#include "platform/xml_check.h"
#include "platform/xml_encoding.h"

namespace vistrel::xml {

namespace {

// Fragments are parsed so that text beside the root is seen, and refused
// below. An element holding only blanks keeps them: texts are taken as
// they stand.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_fragment |
                                 pugi::parse_ws_pcdata_single;
// pugixml keeps blanks only as an element's single text: beside a CDATA
// section, a comment or an instruction they were lost, and
// <a><![CDATA[]]> </a> read as empty. Such documents are parsed with every
// text of blanks, and the blanks between elements are dropped after.
constexpr unsigned kParseFlagsAllBlanks = (kParseFlags & ~pugi::parse_ws_pcdata_single) | pugi::parse_ws_pcdata;
constexpr unsigned kFormat = pugi::format_raw | pugi::format_no_declaration;

constexpr const char* kTextOutsideRoot = "Text utanför rotelementet.";

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, std::size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

std::string reasonFor(pugi::xml_parse_status status) {
    switch (status) {
    case pugi::status_file_not_found: return "Filen hittades inte.";
    case pugi::status_io_error: return "Filen kunde inte läsas.";
    case pugi::status_out_of_memory: return "Minnet räckte inte till.";
    case pugi::status_unrecognized_tag: return "Okänd tagg.";
    case pugi::status_bad_pi: return "Felaktig bearbetningsinstruktion.";
    case pugi::status_bad_comment: return "Felaktig kommentar.";
    case pugi::status_bad_cdata: return "Felaktig CDATA-sektion.";
    case pugi::status_bad_doctype: return "Felaktig dokumenttypsdeklaration.";
    case pugi::status_bad_pcdata: return "Felaktig text.";
    case pugi::status_bad_start_element: return "Felaktig starttagg.";
    case pugi::status_bad_attribute: return "Felaktigt attribut.";
    case pugi::status_bad_end_element: return "Felaktig sluttagg.";
    case pugi::status_end_element_mismatch: return "Sluttaggen matchar inte starttaggen.";
    case pugi::status_append_invalid_root: return "Ogiltig rot.";
    case pugi::status_no_document_element: return "Dokumentet saknar rotelement.";
    default: return "Okänt fel.";
    }
}

pugi::xpath_variable_set makeVars(const Vars& vars) {
    pugi::xpath_variable_set set;
    for (const auto& [name, value] : vars)
        set.set(name.c_str(), value.c_str());
    return set;
}

template <typename Ctx>
Node selectSingleIn(const Ctx& ctx, std::string_view xpath, const Vars& vars) {
    try {
        pugi::xpath_variable_set set = makeVars(vars);
        pugi::xpath_query q(std::string(xpath).c_str(), vars.empty() ? nullptr : &set);
        return Node(ctx.select_node(q).node());
    } catch (const pugi::xpath_exception& e) {
        raisePlatform(err::kInvalidArgument, e.what());
    }
}

template <typename Ctx>
std::vector<Node> selectAllIn(const Ctx& ctx, std::string_view xpath, const Vars& vars) {
    try {
        pugi::xpath_variable_set set = makeVars(vars);
        pugi::xpath_query q(std::string(xpath).c_str(), vars.empty() ? nullptr : &set);
        pugi::xpath_node_set found = ctx.select_nodes(q);
        found.sort();
        std::vector<Node> out;
        out.reserve(found.size());
        for (const auto& n : found)
            if (n.node())
                out.emplace_back(n.node());
        return out;
    } catch (const pugi::xpath_exception& e) {
        raisePlatform(err::kInvalidArgument, e.what());
    }
}

// The serialised document with its texts written so that a load gives them
// back as they are: a carriage return would come back as a line feed, and a
// text of blanks alone would be dropped (a document holds such texts only
// where it wrote them with a reference). The texts are what stands between
// the tags of pugixml's unformatted output.
std::string textsKept(const std::string& xml) {
    std::string out;
    out.reserve(xml.size());
    std::size_t i = 0;
    const std::size_t n = xml.size();
    auto copyPast = [&](std::string_view end) {
        std::size_t stop = xml.find(end, i);
        stop = stop == std::string::npos ? n : stop + end.size();
        out.append(xml, i, stop - i);
        i = stop;
    };
    while (i < n) {
        if (xml.compare(i, 9, "<![CDATA[") == 0) {
            copyPast("]]>");
        } else if (xml.compare(i, 4, "<!--") == 0) {
            copyPast("-->");
        } else if (xml.compare(i, 2, "<?") == 0) {
            copyPast("?>");
        } else if (xml[i] == '<') {
            // A tag; a quoted attribute value may hold a '>'.
            char quote = 0;
            std::size_t j = i + 1;
            for (; j < n && (quote || xml[j] != '>'); ++j)
                if (xml[j] == '"' || xml[j] == '\'')
                    quote = quote == xml[j] ? 0 : (quote ? quote : xml[j]);
            j = std::min(j + 1, n);
            out.append(xml, i, j - i);
            i = j;
        } else {
            std::size_t end = std::min(xml.find('<', i), n);
            bool blank = true;
            for (std::size_t k = i; k < end && blank; ++k)
                blank = isBlank(xml[k]);
            for (std::size_t k = i; k < end; ++k) {
                if (xml[k] == '\r' || (blank && k == i))
                    out += "&#" + std::to_string(static_cast<int>(xml[k])) + ";";
                else
                    out += xml[k];
            }
            i = end;
        }
    }
    return out;
}

// Whether a comment, a CDATA section or an instruction (other than a
// declaration at the start) may stand beside a text: "<!" or "<?". Two
// passes for rare bytes, far cheaper than a walk over a large tree.
bool mayHoldMarkupBesideText(std::string_view text) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char mark : {'!', '?'}) {
        for (const char* p = begin; p < end; ++p) {
            p = static_cast<const char*>(std::memchr(p, mark, static_cast<std::size_t>(end - p)));
            if (!p)
                break;
            if (p - begin > 1 && p[-1] == '<')
                return true;
        }
    }
    return false;
}

// Texts of blanks alone stay only in elements without element children:
// what pugixml's single-text rule keeps, and the blanks beside other
// markup in such an element too; layout between elements (and around the
// root) makes no text.
void dropBlanksBetweenElements(pugi::xml_document& doc) {
    auto drop = [](pugi::xml_node parent) {
        bool hasElement = parent.type() == pugi::node_document;
        for (pugi::xml_node c = parent.first_child(); c && !hasElement; c = c.next_sibling())
            hasElement = c.type() == pugi::node_element;
        if (!hasElement)
            return;
        for (pugi::xml_node c = parent.first_child(); c;) {
            const pugi::xml_node next = c.next_sibling();
            if (c.type() == pugi::node_pcdata) {
                const char* v = c.value();
                while (isBlank(*v))
                    ++v;
                if (!*v)
                    parent.remove_child(c);
            }
            c = next;
        }
    };
    drop(doc);
    walkElements(doc, [&](pugi::xml_node n) {
        drop(n);
        return false;
    }, [](pugi::xml_node) {});
}

// pugixml frees a removed node's content by recursion, one call per level:
// a note nested 200,000 deep ran out of stack when it was removed (an
// element moved to another document is copied, then removed). Its other
// walks, parsing, copying, serialising, XPath and freeing a whole
// document, are loops. So every removal goes leaf by leaf, the deepest
// first, and pugixml never frees an element that still has content: a
// document of any depth that loads can be moved and changed, so none is
// refused for its depth (messages 100,000 deep are imported).
void removeChild(pugi::xml_node parent, pugi::xml_node child) {
    for (pugi::xml_node n = child;;) {
        while (pugi::xml_node last = n.last_child())
            n = last;
        if (n == child)
            break;
        pugi::xml_node up = n.parent();
        up.remove_child(n);
        n = up;
    }
    parent.remove_child(child);
}

void nullUse() {
    raisePlatform(err::kObjectNotSet);
}

bool sameDocument(pugi::xml_node a, pugi::xml_node b) {
    return a.root() == b.root();
}

}  // namespace

// ---- Node ----

std::string Node::name() const {
    if (!n_) nullUse();
    return n_.name();
}

std::string Node::text() const {
    if (!n_) nullUse();
    pugi::xml_node first = n_.first_child();
    if (!first)
        return {};
    if ((first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata) && !first.next_sibling())
        return first.value();
    std::string out;
    for (pugi::xml_node n = first; n;) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            out += n.value();
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && n != n_ && !n.next_sibling())
            n = n.parent();
        if (!n || n == n_)
            break;
        n = n.next_sibling();
    }
    return out;
}

void Node::setText(std::string_view text) const {
    if (!n_) nullUse();
    while (pugi::xml_node c = n_.first_child())
        removeChild(n_, c);
    if (!text.empty())
        n_.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

void Removals::setText(const Node& element, std::string_view text) {
    if (element)
        walkElements(element.raw(), [this](pugi::xml_node n) {
            gone_.insert(n.internal_object());
            return false;
        }, [](pugi::xml_node) {});
    element.setText(text);
}

Node Node::appendElement(std::string_view name, std::string_view text) const {
    if (!n_) nullUse();
    Node child(n_.append_child(std::string(name).c_str()));
    if (!text.empty())
        child.setText(text);
    return child;
}

Node Node::append(Node child) const {
    return insertBefore(child, Node());
}

Node Node::insertBefore(Node child, Node ref) const {
    if (!n_ || !child.n_) nullUse();
    if (ref.n_ && ref.n_.parent() != n_)
        raisePlatform(err::kInvalidArgument, "referensnoden hör inte till elementet");
    if (sameDocument(n_, child.n_)) {
        pugi::xml_node moved = ref.n_ ? n_.insert_move_before(child.n_, ref.n_) : n_.append_move(child.n_);
        if (!moved)
            raisePlatform(err::kInvalidArgument, "elementet kan inte flyttas dit");
        return Node(moved);
    }
    pugi::xml_node copy = ref.n_ ? n_.insert_copy_before(child.n_, ref.n_) : n_.append_copy(child.n_);
    if (!copy)
        raisePlatform(err::kInvalidArgument, "elementet kan inte flyttas dit");
    if (pugi::xml_node oldParent = child.n_.parent())
        removeChild(oldParent, child.n_);
    return Node(copy);
}

Node Node::parent() const {
    if (!n_) nullUse();
    pugi::xml_node p = n_.parent();
    return p.type() == pugi::node_element ? Node(p) : Node();
}

Node Node::firstChild() const {
    if (!n_) nullUse();
    for (pugi::xml_node c = n_.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            return Node(c);
    return Node();
}

Node Node::child(std::string_view name) const {
    if (!n_) nullUse();
    // Compared without measuring every sibling's name first, most of them
    // on their first letter alone: a list of products asks this of each
    // entry's many children.
    const char first = name.empty() ? '\0' : name.front();
    for (pugi::xml_node c = n_.first_child(); c; c = c.next_sibling()) {
        const char* own = c.name();
        if (own[0] == first && std::strncmp(own, name.data(), name.size()) == 0 && std::strlen(own) == name.size() &&
            c.type() == pugi::node_element)
            return Node(c);
    }
    return Node();
}

std::vector<Node> Node::children() const {
    if (!n_) nullUse();
    std::vector<Node> out;
    for (pugi::xml_node c = n_.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            out.emplace_back(c);
    return out;
}

Node Node::selectSingle(std::string_view xpath, const Vars& vars) const {
    if (!n_) nullUse();
    return selectSingleIn(n_, xpath, vars);
}

std::vector<Node> Node::selectAll(std::string_view xpath, const Vars& vars) const {
    if (!n_) nullUse();
    return selectAllIn(n_, xpath, vars);
}

std::string Node::xml() const {
    if (!n_) nullUse();
    StringWriter w;
    n_.print(w, "", kFormat);
    return w.out;
}

// ---- Document ----

Document::Document() : doc_(std::make_unique<pugi::xml_document>()) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

bool Document::finishLoad(const pugi::xml_parse_result& r, std::string_view source, Check check) {
    if (!r) {
        errorCode_ = static_cast<std::int32_t>(r.status);
        errorReason_ = reasonFor(r.status);
        if (r.status != pugi::status_file_not_found && r.status != pugi::status_io_error &&
            r.offset >= 0 && !source.empty())
            errorReason_ += " Position " + std::to_string(r.offset) + ".";
        doc_->reset();
        return false;
    }
    // pugixml accepts fragments; a document has exactly one root element
    // and no text beside it.
    int roots = 0;
    for (pugi::xml_node c = doc_->first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element)
            ++roots;
        else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            errorCode_ = parse::kTextAtTopLevel;
            errorReason_ = kTextOutsideRoot;
            doc_->reset();
            return false;
        }
    }
    if (roots != 1) {
        errorCode_ = roots == 0 ? parse::kNoDocumentElement : parse::kMoreThanOneRoot;
        errorReason_ = roots == 0 ? reasonFor(pugi::status_no_document_element)
                                  : std::string("Endast ett rotelement är tillåtet.");
        doc_->reset();
        return false;
    }
    // What pugixml lets through although the text is not well-formed.
    bool tagsPlain = false;
    std::string problem =
        check == Check::Full ? check::lexicalProblem(source, &tagsPlain) : check::referenceProblem(source);
    // The tree is walked only where its tags could show a problem.
    if (problem.empty() && check == Check::Full && !tagsPlain)
        problem = check::structuralProblem(*doc_);
    if (!problem.empty()) {
        errorCode_ = parse::kNotWellFormed;
        errorReason_ = problem;
        doc_->reset();
        return false;
    }
    errorCode_ = 0;
    errorReason_.clear();
    return true;
}

bool Document::loadFile(const std::string& path) {
    std::string bytes;
    try {
        bytes = files::readAllBytes(path);
    } catch (const AppError& e) {
        doc_->reset();
        errorCode_ = e.number() == err::kFileNotFound ? parse::kFileNotFound : parse::kIoError;
        errorReason_ = e.number() == err::kFileNotFound ? reasonFor(pugi::status_file_not_found)
                                                         : reasonFor(pugi::status_io_error);
        return false;
    }
    return loadBytes(bytes);
}

bool Document::loadXml(std::string_view utf8Text) {
    doc_->reset();
    auto r = parse(utf8Text, pugi::encoding_utf8);
    return finishLoad(r, utf8Text, Check::Full);
}

pugi::xml_parse_result Document::parse(std::string_view text, pugi::xml_encoding encoding) {
    if (!mayHoldMarkupBesideText(text))
        return doc_->load_buffer(text.data(), text.size(), kParseFlags, encoding);
    pugi::xml_parse_result r = doc_->load_buffer(text.data(), text.size(), kParseFlagsAllBlanks, encoding);
    if (r)
        dropBlanksBetweenElements(*doc_);
    return r;
}

bool Document::loadBytes(std::string_view bytes) {
    doc_->reset();
    // Every encoding is turned into UTF-8 first, so every document gets the
    // same checks whatever it was written in.
    encoding::Decoded decoded = encoding::toUtf8(bytes);
    // The decoder took the byte-order mark off, so a U+FEFF still in front
    // is a character before the declaration and the root. pugixml and the
    // checks would skip it as a mark and take a declaration after it for
    // the first thing in the document, one whose encoding the decoder
    // never read: a second mark let in encodings no save can write.
    if (decoded.code == parse::kOk && decoded.text.starts_with(kUtf8Mark)) {
        decoded.code = parse::kTextAtTopLevel;
        decoded.reason = kTextOutsideRoot;
    }
    if (decoded.code != parse::kOk) {
        errorCode_ = decoded.code;
        errorReason_ = decoded.reason;
        return false;
    }
    return loadXml(decoded.text);
}

bool Document::loadLatin1(std::string_view bytes) {
    doc_->reset();
    auto r = parse(bytes, pugi::encoding_latin1);
    // Only the program's own serialisation comes this way (patient files):
    // the full checks for what pugixml lets through would cost a third of
    // every load and find nothing.
    return finishLoad(r, bytes, Check::References);
}

void Document::appendDeclaration() {
    pugi::xml_node decl = doc_->prepend_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "ISO-8859-1";
}

Node Document::appendRoot(std::string_view name) {
    if (root())
        raisePlatform(err::kInvalidArgument, "dokumentet har redan ett rotelement");
    return Node(doc_->append_child(std::string(name).c_str()));
}

Node Document::root() const {
    return Node(doc_->document_element());
}

Node Document::selectSingle(std::string_view xpath, const Vars& vars) const {
    return selectSingleIn(*doc_, xpath, vars);
}

std::vector<Node> Document::selectAll(std::string_view xpath, const Vars& vars) const {
    return selectAllIn(*doc_, xpath, vars);
}

Node Document::firstElement(std::string_view name, std::string_view parent) const {
    return Node(doc_->find_node([&](const pugi::xml_node& n) {
        return n.type() == pugi::node_element && name == n.name() &&
               (parent.empty() || parent == n.parent().name());
    }));
}

std::string Document::xml() const {
    StringWriter w;
    doc_->save(w, "", kFormat, pugi::encoding_utf8);
    return w.out;
}

std::string Document::encodedXml() const {
    return encoding::fromUtf8(textsKept(xml()));
}

void Document::save(const std::string& path) const {
    files::writeAllBytes(path, encodedXml());
}

}  // namespace vistrel::xml
