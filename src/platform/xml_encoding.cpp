#include "platform/xml_encoding.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <initializer_list>

#include "platform/error.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "platform/xml_chars.h"

namespace vistrel::xml::encoding {

namespace {

constexpr unsigned int kBadSequence = 0xFFFFFFFFu;

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (auto& ch : out)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

bool validVersion(const std::string& v) {
    if (v.size() < 3 || v.compare(0, 2, "1.") != 0)
        return false;
    for (std::size_t i = 2; i < v.size(); ++i)
        if (!isDigit(v[i]))
            return false;
    return true;
}

bool validEncodingName(const std::string& name) {
    if (name.empty() || !isLetter(name[0]))
        return false;
    for (char c : name)
        if (!isLetter(c) && !isDigit(c) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

// ---- The system's converter ----

class Converter {
public:
    Converter(const std::string& to, const std::string& from) : cd_(::iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (ok())
            ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input, appending to `out`. Returns the offset of
    // the first sequence that cannot be converted, or nothing when all was.
    // With `references` (the input is then UTF-8), a character the target
    // cannot hold becomes a numeric character reference instead.
    std::optional<std::size_t> run(std::string_view in, std::string& out, bool references) {
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        for (;;) {
            if (step(&src, &srcLeft, out)) {
                // All converted; back to the initial shift state, for
                // encodings that have one.
                if (!step(nullptr, nullptr, out))
                    return in.size();
                return std::nullopt;
            }
            const std::size_t at = static_cast<std::size_t>(src - in.data());
            if (!references || errno != EILSEQ)
                return at;
            std::size_t next = at;
            const unsigned int code = nextCodePoint(in, next);
            if (code == kBadSequence)
                return at;
            // The reference goes through the converter too, so a stateful
            // encoding shifts back to ASCII first.
            std::string ref = "&#" + std::to_string(code) + ";";
            char* refSrc = ref.data();
            std::size_t refLeft = ref.size();
            if (!step(&refSrc, &refLeft, out) || refLeft != 0)
                return at;
            src = const_cast<char*>(in.data()) + next;
            srcLeft = in.size() - next;
        }
    }

private:
    // One call of the converter, repeated while the output buffer fills.
    // False on a sequence it cannot convert (errno tells which kind).
    bool step(char** src, std::size_t* srcLeft, std::string& out) {
        char buf[16384];
        for (;;) {
            char* dst = buf;
            std::size_t dstLeft = sizeof buf;
            std::size_t r = ::iconv(cd_, src, srcLeft, &dst, &dstLeft);
            const int e = errno;
            out.append(buf, static_cast<std::size_t>(dst - buf));
            if (r != static_cast<std::size_t>(-1))
                return true;
            if (e != E2BIG) {
                errno = e;
                return false;
            }
        }
    }

    iconv_t cd_;
};

// ---- Encodings by name ----

enum class Kind { Utf8, Latin1, Windows1252, Utf16, Utf32, Other };

struct Codec {
    Kind kind = Kind::Utf8;
    std::string name;      // as the converter knows it (Other)
    char order = 0;        // 'L' or 'B' when the name fixes the byte order
    bool known = true;     // false: the system's converter does not know it
};

Codec builtIn(Kind kind, char order = 0) {
    Codec c;
    c.kind = kind;
    c.order = order;
    return c;
}

bool oneOf(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

Codec codecFor(const std::string& declared) {
    const std::string name = lowered(declared);
    if (name.empty() || oneOf(name, {"utf-8", "utf8"}))
        return builtIn(Kind::Utf8);
    if (oneOf(name, {"iso-8859-1", "iso_8859-1", "iso8859-1", "latin1", "latin-1", "l1"}))
        return builtIn(Kind::Latin1);
    if (oneOf(name, {"windows-1252", "cp1252"}))
        return builtIn(Kind::Windows1252);
    if (oneOf(name, {"utf-16", "utf16", "ucs-2", "ucs2", "iso-10646-ucs-2", "unicode", "csunicode"}))
        return builtIn(Kind::Utf16);
    if (oneOf(name, {"utf-16le", "ucs-2le"}))
        return builtIn(Kind::Utf16, 'L');
    if (oneOf(name, {"utf-16be", "ucs-2be"}))
        return builtIn(Kind::Utf16, 'B');
    if (oneOf(name, {"utf-32", "utf32", "ucs-4", "ucs4", "iso-10646-ucs-4"}))
        return builtIn(Kind::Utf32);
    if (oneOf(name, {"utf-32le", "ucs-4le"}))
        return builtIn(Kind::Utf32, 'L');
    if (oneOf(name, {"utf-32be", "ucs-4be"}))
        return builtIn(Kind::Utf32, 'B');
    Codec other = builtIn(Kind::Other);
    other.name = name;
    other.known = Converter("UTF-8", name).ok() && Converter(name, "UTF-8").ok();
    return other;
}

std::string wideName(Kind kind, char order) {
    return std::string(kind == Kind::Utf16 ? "UTF-16" : "UTF-32") + (order == 'B' ? "BE" : "LE");
}

// What a text in `name` looks like, or nothing when it cannot be written.
std::optional<std::string> encodedProbe(const std::string& name, std::string_view probe) {
    Converter c(name, "UTF-8");
    std::string out;
    if (!c.ok() || c.run(probe, out, false))
        return std::nullopt;
    return out;
}

// Whether the encoding writes every ASCII character of markup as ASCII, so
// that its declaration can be read before the encoding is known and the
// markup means the same after conversion. UTF-7 and the like do not.
bool keepsAscii(const std::string& name) {
    std::string probe = "\t\n\r";
    for (char c = 0x20; c < 0x7F; ++c)
        probe += c;
    return encodedProbe(name, probe) == probe;
}

// "<?xml " as EBCDIC code pages write it.
constexpr std::string_view kEbcdicStart = "\x4C\x6F\xA7\x94\x93\x40";

// ---- Bytes to text ----

enum class Family { Ascii, Utf8Mark, Utf16, Utf32, Ebcdic };

struct Sniffed {
    Family family = Family::Ascii;
    char order = 0;       // byte order of UTF-16 and UTF-32
    std::size_t mark = 0;  // length of the byte-order mark
};

// The encoding family told by a byte-order mark or by how "<?" is written.
Sniffed sniff(std::string_view b) {
    auto starts = [&](std::string_view p) { return b.substr(0, p.size()) == p; };
    using namespace std::string_view_literals;
    if (starts(kUtf8Mark))
        return {Family::Utf8Mark, 0, 3};
    if (starts("\xFF\xFE\x00\x00"sv))
        return {Family::Utf32, 'L', 4};
    if (starts("\x00\x00\xFE\xFF"sv))
        return {Family::Utf32, 'B', 4};
    if (starts("\xFF\xFE"sv))
        return {Family::Utf16, 'L', 2};
    if (starts("\xFE\xFF"sv))
        return {Family::Utf16, 'B', 2};
    if (starts("<\x00\x00\x00"sv))
        return {Family::Utf32, 'L', 0};
    if (starts("\x00\x00\x00<"sv))
        return {Family::Utf32, 'B', 0};
    if (starts("<\x00?\x00"sv))
        return {Family::Utf16, 'L', 0};
    if (starts("\x00<\x00?"sv))
        return {Family::Utf16, 'B', 0};
    if (starts(kEbcdicStart.substr(0, 4)))
        return {Family::Ebcdic, 0, 0};
    return {};
}

Decoded refused(std::int32_t code, std::string reason) {
    return {{}, code, std::move(reason)};
}

Decoded accepted(std::string text) {
    return {std::move(text), parse::kOk, {}};
}

Decoded unknownEncoding(const std::string& name) {
    return refused(parse::kUnknownEncoding, "Teckenkodningen \"" + name + "\" stöds inte.");
}

Decoded wrongEncoding(const std::string& name) {
    return refused(parse::kWrongEncoding,
                   "Dokumentet är inte skrivet i teckenkodningen \"" + name + "\" som det anger.");
}

Decoded badCharacter(const std::string& name, std::size_t at) {
    return refused(parse::kBadCharacter, "Ogiltigt tecken för teckenkodningen \"" + name + "\" vid position " +
                                             std::to_string(at) + ".");
}

Decoded badDeclaration(const std::string& problem) {
    return refused(parse::kNotWellFormed, problem);
}

// pugixml takes malformed UTF-8 as it stands; a parser must refuse it.
std::optional<std::size_t> firstBadUtf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // ASCII, the most of any document, eight bytes at a time.
        std::uint64_t word;
        if (pos + sizeof word <= bytes.size()) {
            std::memcpy(&word, bytes.data() + pos, sizeof word);
            if ((word & 0x8080808080808080u) == 0) {
                pos += sizeof word;
                continue;
            }
        }
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t at = pos;
        if (nextCodePoint(bytes, pos) == kBadSequence)
            return at;
    }
    return std::nullopt;
}

// windows-1252 is ISO-8859-1 but for printable characters in 0x80-0x9F;
// the five codes it leaves free keep their own number, as Windows reads them.
constexpr unsigned short kWindows1252High[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

std::string windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (unsigned char c : bytes) {
        unsigned cp = (c >= 0x80 && c < 0xA0) ? kWindows1252High[c - 0x80] : c;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// The inverse, with a reference for what the code page cannot hold; every
// character a windows-1252 document was read with is written back as its
// byte, so names keep theirs too.
std::string utf8ToWindows1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const unsigned int cp = nextCodePoint(text, pos);
        if (cp == kBadSequence)
            raisePlatform(err::kInvalidArgument, "ogiltig teckenföljd");
        int byte = cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF) ? static_cast<int>(cp) : -1;
        for (int i = 0; i < 32 && byte < 0; ++i)
            if (kWindows1252High[i] == cp)
                byte = 0x80 + i;
        if (byte >= 0)
            out.push_back(static_cast<char>(byte));
        else
            out += "&#" + std::to_string(cp) + ";";
    }
    return out;
}

Decoded convertWith(const std::string& from, const std::string& shownName, std::string_view bytes) {
    Converter c("UTF-8", from);
    if (!c.ok())
        return unknownEncoding(shownName);
    Decoded d;
    if (std::optional<std::size_t> bad = c.run(bytes, d.text, false))
        return badCharacter(shownName, *bad);
    return d;
}

// Bytes whose declaration is readable as ASCII.
Decoded asciiFamily(std::string_view bytes) {
    std::string problem;
    std::optional<Declaration> decl = readDeclaration(bytes, problem);
    if (!problem.empty())
        return badDeclaration(problem);
    const std::string name = decl ? decl->encoding : std::string();
    const Codec codec = codecFor(name);
    switch (codec.kind) {
    case Kind::Utf8:
        if (std::optional<std::size_t> bad = firstBadUtf8(bytes))
            return badCharacter(name.empty() ? "UTF-8" : name, *bad);
        return accepted(std::string(bytes));
    case Kind::Latin1:
        return accepted(latin1ToUtf8(bytes));
    case Kind::Windows1252:
        return accepted(windows1252ToUtf8(bytes));
    case Kind::Utf16:
    case Kind::Utf32:
        return wrongEncoding(name);
    case Kind::Other:
        break;
    }
    if (!codec.known)
        return unknownEncoding(name);
    if (!keepsAscii(codec.name))
        return wrongEncoding(name);
    return convertWith(codec.name, name, bytes);
}

// UTF-16 and UTF-32: converted first, then the declaration must agree.
Decoded wideFamily(std::string_view bytes, const Sniffed& s) {
    const Kind kind = s.family == Family::Utf16 ? Kind::Utf16 : Kind::Utf32;
    const std::string base = wideName(kind, s.order);
    Decoded d = convertWith(base, base, bytes.substr(s.mark));
    if (d.code != 0)
        return d;
    std::string problem;
    std::optional<Declaration> decl = readDeclaration(d.text, problem);
    if (!problem.empty())
        return badDeclaration(problem);
    if (decl && !decl->encoding.empty()) {
        const Codec codec = codecFor(decl->encoding);
        if (codec.kind == Kind::Other && !codec.known)
            return unknownEncoding(decl->encoding);
        if (codec.kind != kind || (codec.order != 0 && codec.order != s.order))
            return wrongEncoding(decl->encoding);
    }
    return d;
}

// EBCDIC: the declaration, read in the common EBCDIC letters, names the
// code page, which must be one of that family.
Decoded ebcdicFamily(std::string_view bytes) {
    std::string head;
    Converter common("UTF-8", "IBM037");
    const std::size_t end = bytes.find('\x6E');  // '>'
    if (!common.ok() || end == std::string_view::npos || common.run(bytes.substr(0, end + 1), head, false))
        return badDeclaration("Felaktig XML-deklaration.");
    std::string problem;
    std::optional<Declaration> decl = readDeclaration(head, problem);
    if (!problem.empty())
        return badDeclaration(problem);
    if (!decl || decl->encoding.empty())
        return wrongEncoding("UTF-8");
    const Codec codec = codecFor(decl->encoding);
    if (codec.kind == Kind::Other && !codec.known)
        return unknownEncoding(decl->encoding);
    if (codec.kind != Kind::Other || encodedProbe(codec.name, "<?xml ") != std::string(kEbcdicStart))
        return wrongEncoding(decl->encoding);
    return convertWith(codec.name, decl->encoding, bytes);
}

}  // namespace

std::optional<Declaration> readDeclaration(std::string_view t, std::string& problem) {
    problem.clear();
    if (t.size() < 6 || t.substr(0, 5) != "<?xml" || !(isBlank(t[5]) || t[5] == '?'))
        return std::nullopt;
    Declaration d;
    auto fail = [&](const std::string& what) {
        problem = "Felaktig XML-deklaration: " + what + ".";
        return std::optional<Declaration>();
    };
    std::size_t pos = 5;
    int last = -1;  // index of the last pseudo-attribute read, in the required order
    for (;;) {
        std::size_t blanks = pos;
        while (pos < t.size() && isBlank(t[pos]))
            ++pos;
        if (t.substr(pos, 2) == "?>")
            break;
        if (pos >= t.size())
            return fail("deklarationen avslutas inte");
        if (pos == blanks)
            return fail("blanksteg saknas");
        std::size_t nameEnd = pos;
        while (nameEnd < t.size() && isLetter(t[nameEnd]))
            ++nameEnd;
        const std::string name(t.substr(pos, nameEnd - pos));
        const int index = name == "version" ? 0 : name == "encoding" ? 1 : name == "standalone" ? 2 : -1;
        if (index < 0)
            return fail("okänt namn \"" + name + "\"");
        if (index <= last)
            return fail("\"" + name + "\" står på fel plats");
        if (index > 0 && last < 0)
            return fail("version saknas");
        last = index;
        pos = nameEnd;
        while (pos < t.size() && isBlank(t[pos]))
            ++pos;
        if (pos >= t.size() || t[pos] != '=')
            return fail("\"=\" saknas efter " + name);
        ++pos;
        while (pos < t.size() && isBlank(t[pos]))
            ++pos;
        if (pos >= t.size() || (t[pos] != '"' && t[pos] != '\''))
            return fail("värdet av " + name + " saknar citattecken");
        const std::size_t close = t.find(t[pos], pos + 1);
        if (close == std::string_view::npos)
            return fail("värdet av " + name + " avslutas inte");
        std::string value(t.substr(pos + 1, close - pos - 1));
        pos = close + 1;
        if (index == 0 && !validVersion(value))
            return fail("ogiltig version");
        if (index == 1 && !validEncodingName(value))
            return fail("ogiltigt namn på teckenkodning");
        if (index == 2 && value != "yes" && value != "no")
            return fail("standalone är varken yes eller no");
        (index == 0 ? d.version : index == 1 ? d.encoding : d.standalone) = std::move(value);
    }
    if (last < 0)
        return fail("version saknas");
    d.length = pos + 2;
    return d;
}

Decoded toUtf8(std::string_view bytes) {
    const Sniffed s = sniff(bytes);
    switch (s.family) {
    case Family::Utf8Mark: {
        std::string_view rest = bytes.substr(s.mark);
        std::string problem;
        std::optional<Declaration> decl = readDeclaration(rest, problem);
        if (!problem.empty())
            return badDeclaration(problem);
        if (decl && codecFor(decl->encoding).kind != Kind::Utf8)
            return wrongEncoding(decl->encoding);
        if (std::optional<std::size_t> bad = firstBadUtf8(rest))
            return badCharacter("UTF-8", s.mark + *bad);
        return accepted(std::string(rest));
    }
    case Family::Utf16:
    case Family::Utf32:
        return wideFamily(bytes, s);
    case Family::Ebcdic:
        return ebcdicFamily(bytes);
    case Family::Ascii:
        break;
    }
    return asciiFamily(bytes);
}

std::string fromUtf8(std::string_view text) {
    std::string problem;
    std::optional<Declaration> decl = readDeclaration(text, problem);
    if (!problem.empty())
        raisePlatform(err::kInvalidArgument, problem);
    const std::string name = decl ? decl->encoding : std::string();
    const Codec codec = codecFor(name);
    switch (codec.kind) {
    case Kind::Utf8:
        return std::string(text);
    case Kind::Latin1:
        return utf8ToLatin1WithReferences(text, [](unsigned) { return true; });
    case Kind::Windows1252:
        return utf8ToWindows1252(text);
    case Kind::Utf16:
    case Kind::Utf32:
    case Kind::Other:
        break;
    }
    if (!codec.known)
        raisePlatform(err::kInvalidArgument, "Teckenkodningen \"" + name + "\" stöds inte.");
    const bool wide = codec.kind != Kind::Other;
    // A name that leaves the byte order open gets a byte-order mark and the
    // order Windows writes.
    const std::string target = wide ? wideName(codec.kind, codec.order) : codec.name;
    std::string out;
    if (wide && codec.order == 0)
        out = codec.kind == Kind::Utf16 ? std::string("\xFF\xFE", 2) : std::string("\xFF\xFE\0\0", 4);
    Converter c(target, "UTF-8");
    if (!c.ok() || c.run(text, out, true))
        raisePlatform(err::kInvalidArgument, "texten kan inte skrivas i teckenkodningen \"" + name + "\"");
    return out;
}

}  // namespace vistrel::xml::encoding
