#include "core/module1.h"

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

void encodeBytes(std::string& bytes) {
    // Check everything first so a failure leaves no partial result.
    for (char c : bytes)
        if (!canEncode(static_cast<unsigned char>(c)))
            raisePlatform(err::kInvalidArgument, "tecknet kan inte krypteras");
    for (char& c : bytes) {
        unsigned code = static_cast<unsigned char>(c);
        c = static_cast<char>(code + ((code % 2 == 0) ? kScrambleEven : kScrambleOdd));
    }
}

void decodeBytes(std::string& bytes) {
    for (char c : bytes) {
        unsigned code = static_cast<unsigned char>(c);
        int shift = (code % 2 == 1) ? kScrambleEven : kScrambleOdd;
        if (static_cast<int>(code) < shift)
            raisePlatform(err::kInvalidArgument, "tecknet kan inte dekrypteras");
    }
    for (char& c : bytes) {
        unsigned code = static_cast<unsigned char>(c);
        c = static_cast<char>(code - ((code % 2 == 1) ? kScrambleEven : kScrambleOdd));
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

    xml::Document settings;
    if (!settings.loadFile(ctx.settingsPath())) {
        ctx.message("Validering av XML misslyckades!\r\nAnledning: " + settings.parseReason(),
                    Icon::Critical);
        return;
    }
    ctx.login.gDataPath = settings.selectSingle("//DataPath").text();
}

}  // namespace vistrel
