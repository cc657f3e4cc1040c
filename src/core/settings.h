#pragma once

#include <optional>
#include <string>

#include "core/app_context.h"
#include "platform/xml.h"

namespace vistrel {

// The server written into a new settings file, and the one used when the
// file names none; both without a trailing slash.
inline constexpr const char* kDefaultServer = "https://fendra.example.org";
inline constexpr const char* kFallbackServer = "https://fallback.fendra.example.org";
inline constexpr const char* kDefaultLoginUrl = "/Public/Vistrel/Login.aspx";
inline constexpr const char* kDefaultInitXmlUrl = "/Public/Vistrel/InitXML.aspx";

// What the settings file tells the login window when it opens.
struct RememberedUser {
    bool remembered = false;  // SaveUsername reads as 1
    std::string username;     // only filled when remembered
};

// The one reader of the settings file: the file parsed, or nothing when it
// does not parse, and then `reason` holds the parser's reason. Each caller
// says in its own way that it is damaged.
std::optional<xml::Document> LoadSettingsFile(const AppContext& ctx, std::string& reason);

// Writes a new settings file with the six default values over
// <program folder>/System/Settings.xml. Raises what the file system raises.
void CreateSettingsFile(const AppContext& ctx);

// Reads the remembered user from the settings file. Raises errSettingsFile
// when the file does not parse, 91 when SaveUsername (or, when it is 1,
// Username) is missing and 13 when SaveUsername is not a number.
RememberedUser ReadSettings(const AppContext& ctx);

// The login window's start-up check: creates the System folder and a
// default file when the file is missing, otherwise reads it. Every failure
// is reported in one message box and ends the program; then the result is
// empty and the caller must stop.
std::optional<RememberedUser> CheckSettingsFile(AppContext& ctx);

// At every login attempt: the server values into the login state (the
// fallback server when the file names none) and the remember choice into
// the file. Raises errSettingsFile for a damaged file (nothing is written)
// and 91 for a missing element.
void UpdateSettings(AppContext& ctx, const std::string& username, bool saveUsername);

}  // namespace vistrel
