/*
 * Performs one login attempt. LoginUser saves the username setting, checks both fields, posts
 * BuildLoginXML's request to gServer plus gLoginUrl, and parses the answer. It then stores the
 * login state through SetLoginState and lets HandleLoginResponse decide whether succeed runs.
 * LoginUser catches the errors: an unreachable server is shown as a message, and anything else is
 * reported for support and ends the program.
 */
#include "core/login.h"

#include "core/errors.h"
#include "core/module1.h"
#include "core/settings.h"
#include "platform/error.h"
#include "platform/http.h"
#include "platform/text.h"

namespace vistrel {

namespace {

// After this, LoginUser falls through to return Ended.
void reportFatal(AppContext& ctx, std::int32_t number, const std::string& description) {
    ctx.message(supportReport(number, description), Icon::Critical);
    ctx.programEnd.end();
}

}  // namespace

xml::Document BuildLoginXML(const std::string& sUsername, const std::string& sPassword) {
    xml::Document doc;
    doc.appendDeclaration();
    xml::Node user = doc.appendRoot("User");
    user.appendElement("Username", sUsername);
    user.appendElement("Password", sPassword);
    user.appendElement("Version", kVersion);
    return doc;
}

void HandleLoginResponse(AppContext& ctx, const xml::Document& xmlDoc,
                         const std::function<void()>& succeed) {
    // count includes every Message, even those whose status matches no branch.
    int count = 0;
    std::string collected;
    for (const xml::Node& message : xmlDoc.selectAll("//Message")) {
        ++count;
        const std::string status = message.selectSingle("Status").text();
        // succeed runs at once and the loop goes on, so it can run again after the loop.
        if (status == "0") {
            succeed();
        } else if (status == "1" || status == "3") {
            collected += message.selectSingle("Description").text() + "\r\n";
        } else if (status == "2" || status == "4" || status == "6") {
            ctx.message(message.selectSingle("Description").text(), Icon::Critical);
            return;
        }
    }
    // With statuses 1 and 3, count is 2: both descriptions, each ending in CR LF, appear in one
    // box, then succeed runs. A single status-1 message calls succeed with its description never
    // shown. No messages means nothing happens.
    if (count > 1) {
        ctx.message(collected, Icon::None);
        succeed();
    } else if (count == 1) {
        succeed();
    }
}

LoginResult LoginUser(AppContext& ctx, const LoginFields& fields,
                      const std::function<void()>& succeed) {
    try {
        // This runs before the empty-field check, so the remember choice is saved even for an
        // incomplete attempt.
        UpdateSettings(ctx, fields.username, fields.saveUsername);
        if (fields.username.empty() || fields.password.empty()) {
            ctx.message("Fyll i Användarnamn samt Lösenord.", Icon::None);
            return LoginResult::Incomplete;
        }

        xml::Document request = BuildLoginXML(fields.username, fields.password);
        // The client gives up after its own overall time limit and reports
        // that like a server that cannot be reached.
        HttpResponse response =
            ctx.http.post(ctx.login.gServer + ctx.login.gLoginUrl, request.encodedXml());

        // Whatever the HTTP status: an error page simply fails to parse.
        xml::Document answer;
        if (!answer.loadBytes(response.body))
            throw serviceResponseError(answer.parseReason());

        // The state is stored before the statuses are evaluated, so a refused attempt still
        // overwrites the username, password and signature.
        const std::string signature = answer.selectSingle("//Signature").text();
        SetLoginState(ctx, fields.username, fields.password, signature);
        HandleLoginResponse(ctx, answer, succeed);
        return LoginResult::Answered;
    } catch (const AppError& e) {
        if (e.number() == err::kServerUnreachable) {
            ctx.message(kNoConnectionMessage, Icon::Critical);
            return LoginResult::Unreachable;
        }
        reportFatal(ctx, e.number(), e.description());
    } catch (const std::exception& e) {
        // Only AppError and std::exception are caught; any other thrown type leaves LoginUser.
        reportFatal(ctx, err::kInternalError, e.what());
    }
    return LoginResult::Ended;
}

}  // namespace vistrel
