#include "platform/xml_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/xml.h"
#include "platform/xml_chars.h"
#include "platform/xml_encoding.h"

namespace vistrel::xml::check {

namespace {

bool allowedChar(unsigned long c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Any character a text in memory can hold and a save can write again: not
// NUL, not a surrogate, not past U+10FFFF.
bool storableChar(unsigned long c) {
    return c != 0 && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

// Checks the reference starting at text[i] == '&'; returns its length, or 0
// when it is not a valid reference to a character that `allowed` accepts.
std::size_t referenceLength(std::string_view text, std::size_t i, bool (*allowed)(unsigned long) = allowedChar) {
    std::size_t semi = text.find(';', i + 1);
    if (semi == std::string_view::npos || semi - i > 12)
        return 0;
    std::string_view name = text.substr(i + 1, semi - i - 1);
    if (name == "lt" || name == "gt" || name == "amp" || name == "quot" || name == "apos")
        return semi - i + 1;
    if (name.size() < 2 || name[0] != '#')
        return 0;
    const bool hex = name[1] == 'x';
    std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty())
        return 0;
    unsigned long code = 0;
    for (char d : digits) {
        int v;
        if (d >= '0' && d <= '9') v = d - '0';
        else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
        else return 0;
        code = code * (hex ? 16 : 10) + static_cast<unsigned long>(v);
        if (code > 0x10FFFF)
            return 0;
    }
    return allowed(code) ? semi - i + 1 : 0;
}

// Skips from `i` past the first `end`; npos when it never comes.
std::size_t skipPast(std::string_view text, std::size_t i, std::string_view end) {
    std::size_t at = text.find(end, i);
    return at == std::string_view::npos ? at : at + end.size();
}

constexpr std::size_t kMalformed = std::string_view::npos - 1;

// The first of `stops` from `i` that stands outside a quoted literal; npos
// when none does.
std::size_t findOutsideLiterals(std::string_view text, std::size_t i, std::string_view stops) {
    char quote = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (stops.find(c) != std::string_view::npos) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Skips a comment from `i` (at "<!--") past its "-->"; npos when it never
// ends. "--" only closes a comment: kMalformed when the first one does
// not, with `dashes` telling where it stands.
std::size_t skipComment(std::string_view text, std::size_t i, std::size_t& dashes) {
    dashes = text.find("--", i + 4);
    if (dashes == std::string_view::npos)
        return dashes;
    return text.substr(dashes, 3) == "-->" ? dashes + 3 : kMalformed;
}

// A processing instruction's target, read from `i` (just after "<?").
std::string_view instructionTarget(std::string_view text, std::size_t i) {
    const std::size_t end = text.find_first_of(" \t\r\n?", i);
    return text.substr(i, end == std::string_view::npos ? 0 : end - i);
}

bool isXmlName(std::string_view target) {
    return target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l';
}

// Skips a markup declaration of an internal subset from `i` (just after
// "<!") to its '>', past quoted literals; kMalformed when it is none of the
// four kinds or holds a '<' outside a literal, npos when it never ends.
// pugixml takes a '<' there as the start of another construct (an
// instruction, whose "?>" may stand inside what the grammar reads as a
// literal): refused, the two readings could not end in the same place.
std::size_t skipDeclaration(std::string_view text, std::size_t i) {
    std::size_t keyword = i;
    while (keyword < text.size() && text[keyword] >= 'A' && text[keyword] <= 'Z')
        ++keyword;
    const std::string_view name = text.substr(i, keyword - i);
    if ((name != "ELEMENT" && name != "ATTLIST" && name != "ENTITY" && name != "NOTATION") ||
        keyword >= text.size() || !isBlank(text[keyword]))
        return kMalformed;
    const std::size_t end = findOutsideLiterals(text, keyword, "<>");
    if (end == std::string_view::npos)
        return end;
    return text[end] == '>' ? end + 1 : kMalformed;
}

// Skips a parameter-entity reference from `i` (just after '%'): a name and
// ';', nothing that could start or end another construct.
std::size_t skipParameterReference(std::string_view text, std::size_t i) {
    const std::size_t end = text.find_first_of(" \t\r\n<>\"'%&[];", i);
    if (end == std::string_view::npos)
        return end;
    return end > i && text[end] == ';' ? end + 1 : kMalformed;
}

// Skips a document type declaration from `i` (just after "<!"): name and
// external identifier, then an internal subset of declarations, comments,
// instructions and parameter-entity references. Read by the grammar, and
// refused wherever pugixml could read it otherwise, so that it ends where
// the parser's does; kMalformed when it is not one, npos when it never ends.
std::size_t skipDoctype(std::string_view text, std::size_t i) {
    if (text.substr(i, 7) != "DOCTYPE")
        return kMalformed;
    // Up to the internal subset or the end, past quoted identifiers.
    i = findOutsideLiterals(text, i + 7, "<>[");
    if (i == std::string_view::npos)
        return i;
    if (text[i] != '[')
        return text[i] == '>' ? i + 1 : kMalformed;
    ++i;
    for (;;) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (i >= text.size())
            return std::string_view::npos;
        if (text[i] == ']')
            break;
        if (text.substr(i, 4) == "<!--") {
            std::size_t dashes;
            i = skipComment(text, i, dashes);
        } else if (text.substr(i, 2) == "<?") {
            if (isXmlName(instructionTarget(text, i + 2)))
                return kMalformed;
            i = skipPast(text, i + 2, "?>");
        } else if (text.substr(i, 2) == "<!") {
            i = skipDeclaration(text, i + 2);
        } else if (text[i] == '%') {
            i = skipParameterReference(text, i + 1);
        } else {
            return kMalformed;
        }
        if (i == std::string_view::npos || i == kMalformed)
            return i;
    }
    ++i;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i >= text.size())
        return std::string_view::npos;
    return text[i] == '>' ? i + 1 : kMalformed;
}

}  // namespace

namespace {

// Bytes a scan stops at; it passes over every other byte in a tight loop.
struct Stops {
    bool at[256] = {};
    constexpr explicit Stops(std::string_view bytes) {
        for (char c : bytes)
            at[static_cast<unsigned char>(c)] = true;
    }
};

constexpr Stops kInText("&]<");
constexpr Stops kInTag("\"'>:=");
constexpr Stops kInDoubleQuotes("\"<&");
constexpr Stops kInSingleQuotes("'<&");

// The first of `stops` from `i`, or the end.
std::size_t skipTo(std::string_view text, std::size_t i, const Stops& stops) {
    const std::size_t n = text.size();
    while (i < n && !stops.at[static_cast<unsigned char>(text[i])])
        ++i;
    return i;
}

// Whether one of the eight bytes from `p` is below 0x20 or is 0xEF (the
// lead byte of U+FFFE and U+FFFF among others): a test of the whole word,
// exact in what it answers though not in which byte it is.
bool mayHoldBadCharacter(const unsigned char* p) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    const std::uint64_t ef = w ^ (kOnes * 0xEF);
    return (((w - kOnes * 0x20) & ~w) | ((ef - kOnes) & ~ef)) & kHighs;
}

// A control character XML does not allow, or U+FFFE or U+FFFF, at `k`.
std::string badCharacterAt(std::string_view text, std::size_t k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD)
        return "Otillåtet tecken (kod " + std::to_string(c) + ").";
    if (c == 0xEF && text.substr(k + 1, 1) == "\xBF" && k + 2 < text.size() &&
        (static_cast<unsigned char>(text[k + 2]) & 0xFE) == 0xBE)
        return "Otillåtet tecken vid position " + std::to_string(k) + ".";
    return {};
}

}  // namespace

std::string lexicalProblem(std::string_view text, bool* tagsPlain) {
    // Eight bytes at a time; a word that may hold one is looked at byte by byte.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t from = 0; from < text.size(); from += 8) {
        const std::size_t to = std::min(text.size(), from + 8);
        if (to - from == 8 && !mayHoldBadCharacter(bytes + from))
            continue;
        for (std::size_t k = from; k < to; ++k)
            if (std::string problem = badCharacterAt(text, k); !problem.empty())
                return problem;
    }

    const std::size_t start = text.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
    std::size_t i = start;
    const std::size_t n = text.size();
    bool tagSeen = false, doctypeSeen = false, plain = true;
    while (i < n) {
        const std::size_t at = i;
        char c = text[i];
        if (c == '&') {
            std::size_t len = referenceLength(text, i);
            if (len == 0)
                return "Ogiltig entitetsreferens vid position " + std::to_string(i) + ".";
            i += len;
        } else if (c == ']' && text.substr(i, 3) == "]]>") {
            return "\"]]>\" i text vid position " + std::to_string(i) + ".";
        } else if (c != '<') {
            i = skipTo(text, i + 1, kInText);
        } else if (text.substr(i, 4) == "<!--") {
            std::size_t dashes;
            i = skipComment(text, i, dashes);
            if (i == kMalformed)
                return "\"--\" i en kommentar vid position " + std::to_string(dashes) + ".";
        } else if (text.substr(i, 9) == "<![CDATA[") {
            i = skipPast(text, i + 9, "]]>");
        } else if (text.substr(i, 2) == "<?") {
            // The declaration belongs at the very start; no other
            // instruction may take its name.
            const std::string_view target = instructionTarget(text, i + 2);
            if (isXmlName(target)) {
                if (i != start)
                    return "Deklarationen står inte först i dokumentet.";
                if (target != "xml")
                    return "Namnet \"" + std::string(target) + "\" är reserverat.";
                std::string problem;
                encoding::readDeclaration(text.substr(i), problem);
                if (!problem.empty())
                    return problem;
            }
            i = skipPast(text, i + 2, "?>");
        } else if (text.substr(i, 2) == "<!") {
            // One document type declaration, before the root element.
            if (tagSeen || doctypeSeen)
                return "Felaktig dokumenttypsdeklaration.";
            doctypeSeen = true;
            i = skipDoctype(text, i + 2);
            if (i == kMalformed)
                return "Felaktig dokumenttypsdeklaration.";
        } else {
            // A start or end tag: attribute values may hold references but
            // no '<'. Outside the values, a ':' belongs to a prefixed name
            // and each '=' to an attribute.
            tagSeen = true;
            ++i;
            int attributes = 0;
            while (i < n) {
                i = skipTo(text, i, kInTag);
                if (i == n)
                    break;
                const char t = text[i++];
                if (t == '>')
                    break;
                if (t == ':') {
                    plain = false;
                } else if (t == '=') {
                    plain = plain && ++attributes < 2;
                } else {
                    const Stops& inValue = t == '"' ? kInDoubleQuotes : kInSingleQuotes;
                    while (i < n) {
                        i = skipTo(text, i, inValue);
                        if (i == n)
                            break;
                        const char v = text[i];
                        if (v == t) {
                            ++i;
                            break;
                        }
                        if (v == '<')
                            return "\"<\" i ett attributvärde vid position " + std::to_string(i) + ".";
                        const std::size_t len = referenceLength(text, i);
                        if (len == 0)
                            return "Ogiltig entitetsreferens vid position " + std::to_string(i) + ".";
                        i += len;
                    }
                }
            }
        }
        // The parser read the whole text, so a construct that does not end
        // here was read otherwise there: what it holds would go unchecked.
        if (i == std::string_view::npos)
            return "Oavslutad markering vid position " + std::to_string(at) + ".";
    }
    if (tagsPlain)
        *tagsPlain = plain;
    return {};
}

std::string referenceProblem(std::string_view text) {
    for (std::size_t i = text.find('&'); i != std::string_view::npos; i = text.find('&', i + 1))
        if (text.substr(i, 2) == "&#" && referenceLength(text, i, storableChar) == 0)
            return "Ogiltig teckenreferens vid position " + std::to_string(i) + ".";
    return {};
}

namespace {

// The namespace prefixes declared by the open elements on the way down to
// the current one: a prefix is looked up at once, whatever the depth.
class PrefixScopes {
public:
    void enter(pugi::xml_node element) {
        marks_.push_back(stack_.size());
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
            if (std::strncmp(a.name(), "xmlns:", 6) == 0) {
                std::string_view prefix(a.name() + 6);
                ++count_[prefix];
                stack_.push_back(prefix);
            }
        }
    }
    void leave() {
        const std::size_t mark = marks_.back();
        marks_.pop_back();
        while (stack_.size() > mark) {
            --count_[stack_.back()];
            stack_.pop_back();
        }
    }
    // A reason when `name` has a prefix that is not declared.
    std::string problem(const char* name) const {
        const char* colon = std::strchr(name, ':');
        if (!colon)
            return {};
        std::string_view prefix(name, static_cast<std::size_t>(colon - name));
        if (prefix == "xml" || prefix == "xmlns")
            return {};
        auto it = count_.find(prefix);
        if (it != count_.end() && it->second > 0)
            return {};
        return "Namnrymdsprefixet \"" + std::string(prefix) + "\" är inte deklarerat.";
    }

private:
    std::unordered_map<std::string_view, int> count_;
    std::vector<std::string_view> stack_;
    std::vector<std::size_t> marks_;
};

// The name of an attribute given twice, or an empty text.
std::string repeatedAttribute(pugi::xml_node element) {
    std::vector<std::string_view> names;
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
        names.emplace_back(a.name());
    // Elements carry few attributes: comparing pairs costs less than
    // sorting, but not for a crafted element with thousands.
    if (names.size() <= 8) {
        for (std::size_t i = 0; i < names.size(); ++i)
            for (std::size_t j = i + 1; j < names.size(); ++j)
                if (names[i] == names[j])
                    return std::string(names[i]);
        return {};
    }
    std::sort(names.begin(), names.end());
    auto same = std::adjacent_find(names.begin(), names.end());
    return same == names.end() ? std::string() : std::string(*same);
}

std::string elementProblem(pugi::xml_node n, const PrefixScopes& scopes) {
    if (std::string p = scopes.problem(n.name()); !p.empty())
        return p;
    if (std::string twice = repeatedAttribute(n); !twice.empty())
        return "Attributet \"" + twice + "\" förekommer två gånger.";
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (std::string p = scopes.problem(a.name()); !p.empty())
            return p;
    return {};
}

}  // namespace

std::string structuralProblem(const pugi::xml_node& document) {
    PrefixScopes scopes;
    std::string problem;
    xml::walkElements(
        document,
        [&](pugi::xml_node n) {
            scopes.enter(n);
            problem = elementProblem(n, scopes);
            return !problem.empty();
        },
        [&](pugi::xml_node) { scopes.leave(); });
    return problem;
}

}  // namespace vistrel::xml::check
