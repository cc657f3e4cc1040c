/*
 * Reads and writes the settings XML at the context's settings path. LoadSettingsFile is the single
 * parse, and loadSettings turns its failure into the damaged-file error for ReadSettings and
 * UpdateSettings. CheckSettingsFile runs at start-up: it creates the System folder and a default
 * file when none exists, otherwise reads the remembered user, and on any failure shows one message
 * and ends the program. UpdateSettings copies the server values into the login state and writes
 * the remember choice back.
 */
#include "core/settings.h"

#include "core/errors.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace vistrel {

namespace {

xml::Document loadSettings(const AppContext& ctx) {
    std::string reason;
    std::optional<xml::Document> doc = LoadSettingsFile(ctx, reason);
    if (!doc)
        throw settingsFileDamaged(reason);
    return std::move(*doc);
}


}  // namespace

std::optional<xml::Document> LoadSettingsFile(const AppContext& ctx, std::string& reason) {
    xml::Document doc;
    if (!doc.loadFile(ctx.settingsPath())) {
        // The reason is filled only on failure; on success the caller's string is left as it was.
        reason = doc.parseReason();
        return std::nullopt;
    }
    return doc;
}

void CreateSettingsFile(const AppContext& ctx) {
    xml::Document doc;
    doc.appendDeclaration();
    xml::Node root = doc.appendRoot("Settings");
    root.appendElement("Username");
    // A new file remembers nobody: SaveUsername 0 and an empty Username, so reading it would give
    // remembered false.
    root.appendElement("SaveUsername", "0");
    root.appendElement("DataPath", ctx.defaultDataPath());
    root.appendElement("Server", kDefaultServer);
    root.appendElement("LoginUrl", kDefaultLoginUrl);
    root.appendElement("InitXmlUrl", kDefaultInitXmlUrl);
    doc.save(ctx.settingsPath());
}

RememberedUser ReadSettings(const AppContext& ctx) {
    xml::Document doc = loadSettings(ctx);
    RememberedUser user;
    // Only a value of exactly 1 remembers the user; "0" or "2" leave remembered false, and then
    // Username is never looked up.
    if (toNumber(doc.selectSingle("//SaveUsername").text()) == 1) {
        user.username = doc.selectSingle("//Username").text();
        user.remembered = true;
    }
    return user;
}

std::optional<RememberedUser> CheckSettingsFile(AppContext& ctx) {
    try {
        if (files::fileExists(ctx.settingsPath()))
            return ReadSettings(ctx);
        if (!files::folderExists(ctx.systemFolder()))
            files::createFolder(ctx.systemFolder());
        CreateSettingsFile(ctx);
        // The new file is not read back: the window starts empty.
        return RememberedUser{};
    } catch (const AppError& e) {
        // The damaged-file error's description already says what went wrong and is shown alone;
        // other numbered errors get their number appended, for example "<description> 91".
        ctx.message(e.number() == errSettingsFile
                        ? e.description()
                        : e.description() + " " + std::to_string(e.number()),
                    Icon::Critical);
    } catch (const std::exception& e) {
        // A failure without a number is shown with the internal-error number.
        ctx.message(std::string(e.what()) + " " + std::to_string(err::kInternalError), Icon::Critical);
    }
    // Reached only through one of the catches; each successful path has already returned.
    ctx.programEnd.end();
    return std::nullopt;
}

void UpdateSettings(AppContext& ctx, const std::string& username, bool saveUsername) {
    xml::Document doc = loadSettings(ctx);

    LoginState& s = ctx.login;
    // LoginUrl and InitXmlUrl are read only when a Server element exists; without it, the login
    // state keeps the values it already held.
    if (xml::Node server = doc.selectSingle("//Server")) {
        s.gServer = server.text();
        s.gLoginUrl = doc.selectSingle("//LoginUrl").text();
        s.gInitXmlUrl = doc.selectSingle("//InitXmlUrl").text();
    }
    // An empty Server (in the file, or none read and none held before) brings in the fallback
    // server together with the default URLs, which replace any URLs just read.
    if (s.gServer.empty()) {
        s.gServer = kFallbackServer;
        s.gLoginUrl = kDefaultLoginUrl;
        s.gInitXmlUrl = kDefaultInitXmlUrl;
    }

    // Only the remember choice is written back; the server elements in the file stay as they were.
    doc.selectSingle("//SaveUsername").setText(saveUsername ? "1" : "0");
    doc.selectSingle("//Username").setText(saveUsername ? username : std::string());
    doc.save(ctx.settingsPath());
}

}  // namespace vistrel
