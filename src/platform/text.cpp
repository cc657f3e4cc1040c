#include "platform/text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/error.h"

namespace vistrel {


std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

unsigned int nextCodePoint(std::string_view s, std::size_t& pos) {
    constexpr unsigned int bad = 0xFFFFFFFFu;
    unsigned char c = static_cast<unsigned char>(s[pos++]);
    if (c < 0x80)
        return c;
    int extra;
    unsigned int cp;
    if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
    else return bad;
    for (int i = 0; i < extra; ++i) {
        if (pos >= s.size())
            return bad;
        unsigned char d = static_cast<unsigned char>(s[pos]);
        if ((d & 0xC0) != 0x80)
            return bad;
        cp = (cp << 6) | (d & 0x3F);
        ++pos;
    }
    // Overlong forms would let "<" or a NUL hide as two bytes; surrogates
    // and numbers past U+10FFFF are no characters at all.
    static const unsigned int least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return bad;
    return cp;
}

std::size_t characterCount(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size(); ++n)
        nextCodePoint(text, pos);
    return n;
}

std::string utf8ToLatin1(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++pos;
            continue;
        }
        unsigned int cp = nextCodePoint(text, pos);
        if (cp > 0xFF)
            raisePlatform(err::kInvalidArgument, "tecknet finns inte i teckentabellen");
        out.push_back(static_cast<char>(cp));
    }
    return out;
}

std::string utf8ToLatin1WithReferences(std::string_view xml, bool (*keep)(unsigned int)) {
    std::string out;
    out.reserve(xml.size());
    std::size_t pos = 0;
    while (pos < xml.size()) {
        // Runs of plain ASCII are copied whole; they are measured eight
        // bytes at a time, as a patient file is tens of megabytes.
        std::size_t run = pos;
        for (std::uint64_t word = 0; run + 8 <= xml.size(); run += 8) {
            std::memcpy(&word, xml.data() + run, 8);
            if (word & 0x8080808080808080ULL)
                break;
        }
        while (run < xml.size() && static_cast<unsigned char>(xml[run]) < 0x80)
            ++run;
        out.append(xml.data() + pos, run - pos);
        pos = run;
        if (pos >= xml.size())
            break;
        unsigned int cp = nextCodePoint(xml, pos);
        if (cp == 0xFFFFFFFFu)
            raisePlatform(err::kInvalidArgument, "ogiltig teckenföljd");
        if (cp <= 0xFF && keep(cp)) {
            out.push_back(static_cast<char>(cp));
        } else {
            out += "&#";
            out += std::to_string(cp);
            out += ';';
        }
    }
    return out;
}

double toNumber(std::string_view text) {
    std::size_t i = 0, n = text.size();
    auto mismatch = [] { raisePlatform(err::kTypeMismatch); };
    while (i < n && text[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    double value = 0;
    bool digits = false;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        digits = true;
        ++i;
    }
    if (i < n && (text[i] == ',' || text[i] == '.')) {
        ++i;
        double scale = 0.1;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            value += (text[i] - '0') * scale;
            scale /= 10;
            digits = true;
            ++i;
        }
    }
    while (i < n && text[i] == ' ') ++i;
    if (!digits || i != n)
        mismatch();
    return negative ? -value : value;
}

namespace {

// U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE in UTF-8.
constexpr const char* kFirstStrongIsolate = "\xE2\x81\xA8";
constexpr const char* kPopIsolate = "\xE2\x81\xA9";

bool setsDirection(unsigned int c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x061C || c == 0x200E ||
           c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Whether any byte is 0xD6 or more, eight bytes at a time: a byte x is
// when its top bit is set and (x & 0x7F) + 0x2A reaches 0x80, which no
// byte's sum carries into the next.
bool mayDirect(std::string_view text) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t kTop = 0x8080808080808080ULL;
    constexpr std::uint64_t kUp = 0x2A2A2A2A2A2A2A2AULL;
    std::size_t i = 0;
    for (std::uint64_t w = 0; i + 8 <= text.size(); i += 8) {
        std::memcpy(&w, text.data() + i, 8);
        if (w & ((w & kLow7) + kUp) & kTop)
            return true;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0xD6)
            return true;
    return false;
}

}  // namespace

void appendIsolated(std::string& out, std::string_view text) {
    // Every character that sets a direction lies at U+0590 or above, whose
    // first byte in UTF-8 is 0xD6 or more: plain and Latin-1 text costs one
    // scan.
    bool directed = false;
    if (mayDirect(text))
        for (std::size_t pos = 0; pos < text.size() && !directed;) {
            const unsigned int c = nextCodePoint(text, pos);
            directed = c != 0xFFFFFFFF && setsDirection(c);
        }
    if (!directed) {
        out.append(text);
        return;
    }
    // A pop without its own opening would end the wrapping isolate early;
    // an opening without its pop is closed before the wrapping one ends.
    out += kFirstStrongIsolate;
    int open = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const unsigned int c = nextCodePoint(text, pos);
        if (c >= 0x2066 && c <= 0x2068)
            ++open;
        else if (c == 0x2069 && open-- == 0) {
            open = 0;
            continue;
        }
        out.append(text, start, pos - start);
    }
    for (; open > 0; --open)
        out += kPopIsolate;
    out += kPopIsolate;
}

std::string isolated(std::string_view text) {
    std::string out;
    appendIsolated(out, text);
    return out;
}

}  // namespace vistrel
