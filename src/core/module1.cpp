#include "core/module1.h"

#include <optional>

#include "core/settings.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace vistrel {

bool canEncode(unsigned int code) {
    if (code > 255)
        return false;
    return code + ((code % 2 == 0) ? kScrambleEven : kScrambleOdd) <= 255;
}

namespace {

// Byte maps for both directions; -1 marks a byte that cannot be shifted.
struct ShiftTables {
    short encode[256];
    short decode[256];
    ShiftTables() {
        for (int c = 0; c < 256; ++c) {
            int up = c + ((c % 2 == 0) ? kScrambleEven : kScrambleOdd);
            encode[c] = static_cast<short>(up <= 255 ? up : -1);
            int down = c - ((c % 2 == 1) ? kScrambleEven : kScrambleOdd);
            decode[c] = static_cast<short>(down >= 0 ? down : -1);
        }
    }
};

const ShiftTables& tables() {
    static const ShiftTables t;
    return t;
}

// One pass; a byte that cannot be shifted undoes what was done before it,
// so a failure leaves no partial result.
void shiftBytes(std::string& bytes, const short (&map)[256], const short (&back)[256],
                const char* what) {
    const std::size_t n = bytes.size();
    char* p = bytes.data();
    for (std::size_t i = 0; i < n; ++i) {
        short to = map[static_cast<unsigned char>(p[i])];
        if (to < 0) {
            for (std::size_t j = 0; j < i; ++j)
                p[j] = static_cast<char>(back[static_cast<unsigned char>(p[j])]);
            raisePlatform(err::kInvalidArgument, what);
        }
        p[i] = static_cast<char>(to);
    }
}

}  // namespace

void encodeBytes(std::string& bytes) {
    shiftBytes(bytes, tables().encode, tables().decode, "tecknet kan inte krypteras");
}

void decodeBytes(std::string& bytes) {
    shiftBytes(bytes, tables().decode, tables().encode, "tecknet kan inte dekrypteras");
}

std::string EncodeText(std::string_view text) {
    std::string bytes = utf8ToLatin1(text);
    encodeBytes(bytes);
    return latin1ToUtf8(bytes);
}

std::string DecodeText(std::string_view text) {
    std::string bytes = utf8ToLatin1(text);
    decodeBytes(bytes);
    return latin1ToUtf8(bytes);
}

std::string ReadTextFile(const std::string& path) {
    return latin1ToUtf8(files::readAllBytes(path));
}

void WriteTextFile(std::string_view text, const std::string& path) {
    files::writeAllBytes(path, utf8ToLatin1(text));
}

void SetLoginState(AppContext& ctx, const std::string& username, const std::string& password,
                   const std::string& signature) {
    ctx.login.gUsername = username;
    ctx.login.gPassword = password;
    ctx.login.gSignature = signature;

    std::string reason;
    const std::optional<xml::Document> settings = LoadSettingsFile(ctx, reason);
    if (!settings) {
        ctx.message("Validering av XML misslyckades!\r\nAnledning: " + reason, Icon::Critical);
        return;
    }
    ctx.login.gDataPath = settings->selectSingle("//DataPath").text();
    // What saves killed before they ended left beside the files: a file of
    // the size of a whole patient file each, which no later step removes
    // unless that patient is saved again.
    files::removeLeftovers(ctx.systemFolder());
    files::removeLeftovers(ctx.login.gDataPath);
}

}  // namespace vistrel
