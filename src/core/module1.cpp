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

// Every byte moved by the amount its parity selects, wrapping round; true
// when none left 0 to 255. Without a branch, so the compiler handles many
// bytes at a time: a patient file is tens of megabytes.
bool shiftUp(std::string& bytes) {
    constexpr unsigned char kLastEven = 255 - kScrambleEven;
    constexpr unsigned char kLastOdd = 255 - kScrambleOdd;
    unsigned char outside = 0;
    for (char& ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        const bool odd = c & 1;
        const unsigned char by = odd ? kScrambleOdd : kScrambleEven;
        const unsigned char last = odd ? kLastOdd : kLastEven;
        outside |= static_cast<unsigned char>(c > last);
        ch = static_cast<char>(c + by);
    }
    return outside == 0;
}

bool shiftDown(std::string& bytes) {
    unsigned char outside = 0;
    for (char& ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        const unsigned char by = (c & 1) ? kScrambleEven : kScrambleOdd;
        outside |= static_cast<unsigned char>(c < by);
        ch = static_cast<char>(c - by);
    }
    return outside == 0;
}

}  // namespace

// Wrapping round, each shift is the exact inverse of the other for every
// byte, so a failure undoes the whole pass and leaves no partial result.
void encodeBytes(std::string& bytes) {
    if (!shiftUp(bytes)) {
        shiftDown(bytes);
        raisePlatform(err::kInvalidArgument, "tecknet kan inte krypteras");
    }
}

void decodeBytes(std::string& bytes) {
    if (!shiftDown(bytes)) {
        shiftUp(bytes);
        raisePlatform(err::kInvalidArgument, "tecknet kan inte dekrypteras");
    }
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
