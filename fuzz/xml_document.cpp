// The XML layer fed any bytes: it never crashes; what it refuses carries a
// code and a reason (naming the encoding when that is the reason); what it
// reads comes back the same after a save and a load; a document in UTF-16
// gets the same checks as in UTF-8; and every encoding the system's
// converter knows is read as that converter reads it.
#include <iconv.h>

#include "fuzz_support.h"
#include "platform/error.h"
#include "platform/xml.h"
#include "platform/xml_encoding.h"

using namespace vistrel;
using fuzz::require;

namespace {

// The bytes converted by the system's converter, or false.
bool convert(const char* to, const char* from, std::string_view in, std::string& out) {
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out.assign(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    char* dst = out.data();
    std::size_t srcLeft = in.size(), dstLeft = out.size();
    const bool ok = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1) &&
                    ::iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<std::size_t>(-1);
    ::iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return ok;
}

void loadSaveReload(const xml::Document& doc) {
    std::string saved;
    try {
        saved = doc.encodedXml();
    } catch (const AppError& e) {
        fuzz::fail("a document that was read can be saved", e.description());
    }
    xml::Document again;
    require(again.loadBytes(saved), "a saved document reads back", again.parseReason());
    require(again.xml() == doc.xml(), "a saved document reads back as the same text", doc.xml() + "\n" + again.xml());
}

// The same text in UTF-16 (with a byte-order mark) meets the same checks.
void sameInUtf16(std::string_view bytes, const xml::Document& doc, bool loaded) {
    // Only texts that nothing but their content marks as UTF-8: no
    // declaration, no byte-order mark, no zero byte up front (UTF-16/32).
    if (bytes.substr(0, 5) == "<?xml" || bytes.substr(0, 3) == "\xEF\xBB\xBF" ||
        bytes.substr(0, 4).find('\0') != std::string_view::npos)
        return;
    std::string wide;
    if (!convert("UTF-16LE", "UTF-8", bytes, wide))
        return;  // not UTF-8: its own checks refused it
    xml::Document twin;
    const bool twinLoaded = twin.loadBytes("\xFF\xFE" + wide);
    require(twinLoaded == loaded, "UTF-16 gets the same checks as UTF-8",
            loaded ? twin.parseReason() : doc.parseReason());
    if (loaded)
        require(twin.xml() == doc.xml(), "UTF-16 reads as the same text as UTF-8");
}

// Whether `text` is UTF-8 as Unicode defines it. The system's converter
// also passes on sequences past U+10FFFF (F4 90 80 80), which name no
// character and which the program rightly refuses: where it gives such a
// text, it is no measure of the program.
bool unicodeUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const int more = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2
                         : (lead & 0xF8) == 0xF0 ? 3 : -1;
        if (more < 0 || text.size() - i <= static_cast<std::size_t>(more))
            return false;
        unsigned long code = more == 0 ? lead : lead & (0x3Fu >> more);
        for (int k = 1; k <= more; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3Fu);
        }
        static const unsigned long least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

// A document whose declaration names an encoding the converter knows, one
// that writes ASCII as ASCII, reads as the converter reads its bytes.
void asTheConverterReads(std::string_view bytes, const xml::Document& doc, bool loaded) {
    std::string problem;
    auto decl = xml::encoding::readDeclaration(bytes, problem);
    if (!decl || decl->encoding.empty())
        return;
    std::string ascii, back;
    for (char c = 0x20; c < 0x7F; ++c)
        ascii += c;
    if (!convert(decl->encoding.c_str(), "UTF-8", ascii, back) || back != ascii)
        return;
    std::string text;
    if (!convert("UTF-8", decl->encoding.c_str(), bytes, text) || !unicodeUtf8(text))
        return;
    xml::Document reference;
    const bool referenceLoaded = reference.loadXml(text);
    require(loaded == referenceLoaded, "a declared encoding is read as the system's converter reads it",
            decl->encoding + ": " + (loaded ? reference.parseReason() : doc.parseReason()));
    if (loaded)
        require(reference.xml() == doc.xml(), "a declared encoding gives the converter's text", decl->encoding);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);
    xml::Document doc;
    const bool loaded = doc.loadBytes(bytes);
    if (loaded) {
        require(doc.parseErrorCode() == 0 && !doc.root().isNull(), "a document that was read has its root");
        loadSaveReload(doc);
    } else {
        require(doc.parseErrorCode() != 0 && !doc.parseReason().empty(), "a refusal has a code and a reason");
        const std::int32_t code = doc.parseErrorCode();
        if (code == xml::parse::kUnknownEncoding || code == xml::parse::kWrongEncoding)
            require(doc.parseReason().find('"') != std::string::npos, "a refused encoding is named",
                    doc.parseReason());
    }
    sameInUtf16(bytes, doc, loaded);
    asTheConverterReads(bytes, doc, loaded);
    return 0;
}
