#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace vistrel::xml {

// Values bound to XPath variables: {"id", "1_2"} is read as $id. Values are
// never spliced into the expression text, so a quote in a value cannot
// change what a selection selects.
using Vars = std::vector<std::pair<std::string, std::string>>;

// Parse-error codes. 0 means the text parsed.
namespace parse {
constexpr std::int32_t kOk = 0;
constexpr std::int32_t kFileNotFound = 1;
constexpr std::int32_t kIoError = 2;
constexpr std::int32_t kOutOfMemory = 3;
constexpr std::int32_t kNoDocumentElement = 16;
constexpr std::int32_t kMoreThanOneRoot = 101;
constexpr std::int32_t kTextAtTopLevel = 102;
constexpr std::int32_t kBadCharacter = 103;
constexpr std::int32_t kNotWellFormed = 104;
constexpr std::int32_t kUnknownEncoding = 105;  // an encoding the system cannot read
constexpr std::int32_t kWrongEncoding = 106;    // the bytes are not in the encoding declared
}  // namespace parse

// Visits every element below `top` in document order: `enter(n)` on the way
// in (true ends the walk), `leave(n)` once its content is done. No call
// stack and no walk up the ancestors: each element costs the same at any
// depth.
template <typename Enter, typename Leave>
void walkElements(const pugi::xml_node& top, Enter enter, Leave leave) {
    pugi::xml_node n = top.first_child();
    while (n) {
        if (n.type() == pugi::node_element) {
            if (enter(n))
                return;
            if (pugi::xml_node c = n.first_child()) {
                n = c;
                continue;
            }
        }
        while (n) {
            if (n.type() == pugi::node_element)
                leave(n);
            if (pugi::xml_node next = n.next_sibling()) {
                n = next;
                break;
            }
            n = n.parent();
            if (n == top)
                n = pugi::xml_node();
        }
    }
}

// A handle on an element (or nothing). Handles stay valid while their
// document lives and the element is not moved or removed.
class Node {
public:
    Node() = default;
    explicit Node(pugi::xml_node n) : n_(n) {}

    bool isNull() const { return !n_; }
    explicit operator bool() const { return static_cast<bool>(n_); }
    bool operator==(const Node& o) const { return n_ == o.n_; }

    std::string name() const;

    // The concatenated text of the element. Raises 91 on a null handle,
    // like using an element that a selection did not find.
    std::string text() const;
    // Replaces the element's content with the text (empty text: no content).
    void setText(std::string_view text) const;

    // Creates an element with the given text and appends it as last child.
    Node appendElement(std::string_view name, std::string_view text = {}) const;
    // Moves `child` (from this or another document) to be the last child;
    // returns the element in its new place. Handles on the old place and
    // on its descendants are no longer valid after a move across documents.
    Node append(Node child) const;
    // Moves `child` before `ref` (a child of this element); a null `ref`
    // appends. Returns the element in its new place, as append does.
    Node insertBefore(Node child, Node ref) const;

    Node parent() const;
    Node firstChild() const;            // the first element child
    // The first element child named `name`, or null: what the bare name
    // selects from this element, without compiling a query.
    Node child(std::string_view name) const;
    std::vector<Node> children() const;  // element children in order

    // XPath 1.0 from this node. Bad expressions raise error 5.
    Node selectSingle(std::string_view xpath, const Vars& vars = {}) const;
    std::vector<Node> selectAll(std::string_view xpath, const Vars& vars = {}) const;

    // The element serialised without formatting.
    std::string xml() const;

    pugi::xml_node raw() const { return n_; }

private:
    mutable pugi::xml_node n_;  // a handle; editing through it does not change the handle
};

// Writes of one edit over handles gathered before it. Setting an element's
// text removes whatever the element held, and a damaged file may hold a
// gathered element there (an entry inside another entry's field): such an
// edit writes through here and skips what an earlier write removed, instead
// of touching freed memory.
class Removals {
public:
    // Node::setText, after noting every element inside `element`.
    void setText(const Node& element, std::string_view text);
    // Whether an earlier setText removed the element.
    bool removed(const Node& element) const { return gone_.count(element.raw().internal_object()) != 0; }
    // An element made after some writes may take the memory of one they
    // removed: an edit that goes on asking about it tells so first.
    void made(const Node& element) { gone_.erase(element.raw().internal_object()); }

private:
    std::unordered_set<const pugi::xml_node_struct*> gone_;
};

class Document {
public:
    Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    // Loading never throws for bad content: read parseErrorCode() and
    // parseReason(). A file that is missing or unreadable is a parse error.
    bool loadFile(const std::string& path);
    bool loadXml(std::string_view utf8Text);
    // Bytes whose encoding is told by a byte-order mark, the first bytes or
    // the declaration, UTF-8 otherwise (an HTTP body, a file's content):
    // every encoding the system's converter knows.
    bool loadBytes(std::string_view bytes);
    // Bytes in the single-byte code page, whatever the declaration says:
    // the program's own serialisation, which needs few of the checks for
    // what pugixml lets through: only its character references are checked,
    // since pugixml turns one past the last character into bytes that no
    // save can write.
    bool loadLatin1(std::string_view bytes);

    std::int32_t parseErrorCode() const { return errorCode_; }
    const std::string& parseReason() const { return errorReason_; }

    // The declaration version="1.0" encoding="ISO-8859-1", as first child.
    void appendDeclaration();
    // Creates the root element (the document must have none yet).
    Node appendRoot(std::string_view name);
    Node root() const;

    Node selectSingle(std::string_view xpath, const Vars& vars = {}) const;
    std::vector<Node> selectAll(std::string_view xpath, const Vars& vars = {}) const;
    // The first element named `name` (under a parent named `parent`, when
    // given) in document order: what //name or //parent/name selects first,
    // found without gathering every match of a large document.
    Node firstElement(std::string_view name, std::string_view parent = {}) const;

    // Serialised text, declaration included, without formatting.
    std::string xml() const;
    // Serialised and encoded as the declaration says (UTF-8 when it names
    // no encoding), with numeric references for what the encoding cannot
    // hold: what goes into a file or onto the wire, read back by loadBytes
    // as the same document.
    std::string encodedXml() const;
    // encodedXml(), written safely over the file.
    void save(const std::string& path) const;

    pugi::xml_document& raw() { return *doc_; }
    const pugi::xml_document& raw() const { return *doc_; }

private:
    enum class Check { Full, References };
    pugi::xml_parse_result parse(std::string_view text, pugi::xml_encoding encoding);
    bool finishLoad(const pugi::xml_parse_result& r, std::string_view source, Check check);

    std::unique_ptr<pugi::xml_document> doc_;
    std::int32_t errorCode_ = 0;
    std::string errorReason_;
};

}  // namespace vistrel::xml
