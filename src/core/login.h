#pragma once

#include <functional>
#include <string>

#include "core/app_context.h"
#include "platform/xml.h"

namespace vistrel {

// The login window's fields as they stand when an attempt starts.
struct LoginFields {
    std::string username;
    std::string password;
    bool saveUsername = false;  // the remember box is ticked
};

// How an attempt ended, for the window that started it.
enum class LoginResult {
    Incomplete,   // a field was empty; nothing was posted
    Answered,     // the answer was evaluated (the main window may be open)
    Unreachable,  // the server could not be reached; try again
    Ended,        // reported as an unexpected error; the program is ending
};

// The login request: User with Username, Password and Version.
xml::Document BuildLoginXML(const std::string& sUsername, const std::string& sPassword);

// Evaluates the status messages of a parsed answer. `succeed` closes the
// login window and opens the main window; it is called at every status "0"
// and after the loop, so it must do nothing the second time. Raises 91 for
// a Message without Status, or without the Description its status needs.
void HandleLoginResponse(AppContext& ctx, const xml::Document& xmlDoc,
                         const std::function<void()>& succeed);

// One login attempt, with its own error handler: an unreachable server is
// reported and leaves the window open; every other error is reported and
// ends the program.
LoginResult LoginUser(AppContext& ctx, const LoginFields& fields,
                      const std::function<void()>& succeed);

}  // namespace vistrel
