#include "fendra_standin.h"

#include <httplib.h>
#include <pugixml.hpp>

#include <chrono>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fendra {

namespace {

constexpr const char* kLoginPath = "/Public/Vistrel/Login.aspx";
constexpr const char* kVnrPath = "/vistrel/vnr.asp";
constexpr const char* kXmlType = "text/xml; charset=utf-8";
constexpr const char* kHtmlType = "text/html; charset=utf-8";
// Once a 101st hand-off is stored, the oldest token stops working.
constexpr std::size_t kKeptHandOffs = 100;

// The server takes route patterns as regular expressions.
std::string exactPattern(const std::string& path) {
    // Each regular-expression metacharacter gets a backslash: "/Init.aspx" becomes "/Init\.aspx",
    // so the dot no longer matches any character.
    std::string out;
    for (char c : path) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out;
}

// Parses a form-encoded body with the HTTP library's query parser, which also percent-decodes the
// values; an absent field gives an empty string.
std::string formValue(const std::string& body, const char* name) {
    httplib::Params params;
    httplib::detail::parse_query_text(body, params);
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

// Local time as the messages write it, and the same as digits only.
std::pair<std::string, std::string> now() {
    // Both strings come from one reading of the clock, so they always agree; localtime_r is used
    // because handlers run on several threads.
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char issue[32], digits[32];
    std::strftime(issue, sizeof issue, "%Y-%m-%dT%H:%M:%S", &tm);
    // The digit form has 14 characters and goes into the prescription set id.
    std::strftime(digits, sizeof digits, "%Y%m%d%H%M%S", &tm);
    return {issue, digits};
}

// Only spaces, tabs and carriage returns are stripped, so a users file with CRLF line endings
// parses like one with LF.
std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return std::string(s.substr(b, e - b));
}

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, std::size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

std::string serialise(const pugi::xml_document& doc) {
    StringWriter w;
    doc.save(w, "  ", pugi::format_default, pugi::encoding_utf8);
    return w.out;
}

// Every answer starts with a UTF-8 declaration, followed by its root element.
pugi::xml_node newAnswer(pugi::xml_document& doc, const char* rootName) {
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    return doc.append_child(rootName);
}

void addText(pugi::xml_node parent, const char* name, const std::string& text) {
    parent.append_child(name).text().set(text.c_str());
}

// Refusals carry an empty Signature, as the program needs one in every answer.
std::string refusal(const std::string& description) {
    // Builds a LoginResponse with one Message holding status "2" and the given description.
    pugi::xml_document doc;
    pugi::xml_node root = newAnswer(doc, "LoginResponse");
    root.append_child("Signature");
    pugi::xml_node m = root.append_child("Message");
    addText(m, "Status", "2");
    addText(m, "Description", description);
    return serialise(doc);
}

std::string answerFor(const User& user) {
    // A user's answer replaces the whole response as written, so it may be any text, even text
    // that is not XML.
    if (user.answer)
        return *user.answer;
    pugi::xml_document doc;
    pugi::xml_node root = newAnswer(doc, "LoginResponse");
    // Without a signature line no Signature element is written; messages follow in the order they
    // appear in the file.
    if (user.signature)
        addText(root, "Signature", *user.signature);
    for (const StatusMessage& sm : user.messages) {
        pugi::xml_node m = root.append_child("Message");
        addText(m, "Status", sm.status);
        if (sm.description)
            addText(m, "Description", *sm.description);
    }
    return serialise(doc);
}

}  // namespace

// Lines are counted from 1, blank and comment lines included, so an error names the line as an
// editor shows it.
std::vector<User> parseUsers(std::string_view text) {
    std::vector<User> users;
    std::size_t lineNo = 0;
    auto fail = [&](const std::string& what) {
        throw std::runtime_error("users file, line " + std::to_string(lineNo) + ": " + what);
    };
    std::size_t pos = 0;
    // The <= makes a last line without a newline get read; when the text ends in '\n', the final
    // pass sees an empty line and skips it.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        if (line.empty() || line[0] == '#')
            continue;
        // "[a]" is the shortest valid header, while "[]" and "[x" fail; the name is trimmed, so "[
        // a ]" gives "a".
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3)
                fail("a user line is \"[name]\"");
            // A new user starts with an empty password, which a login with an empty Password
            // element then matches.
            users.push_back(User{trim(std::string_view(line).substr(1, line.size() - 2)), {}, {}, {}, {}});
            continue;
        }
        // The line is split at its first '=', so a value may itself contain '='.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            fail("expected \"key = value\"");
        if (users.empty())
            fail("a value before the first \"[name]\"");
        const std::string key = trim(std::string_view(line).substr(0, eq));
        const std::string value = trim(std::string_view(line).substr(eq + 1));
        User& u = users.back();
        // A repeated password, signature or answer key overwrites the earlier one; repeated
        // message keys add messages in order.
        if (key == "password") {
            u.password = value;
        } else if (key == "signature") {
            u.signature = value;
        } else if (key == "message") {
            // "0|text" gives status "0" and description "text"; without a bar, substr to npos
            // takes the whole value and the description stays absent, so the Message gets no
            // Description.
            const std::size_t bar = value.find('|');
            StatusMessage m;
            m.status = trim(std::string_view(value).substr(0, bar));
            if (bar != std::string::npos)
                m.description = trim(std::string_view(value).substr(bar + 1));
            u.messages.push_back(std::move(m));
        } else if (key == "answer") {
            u.answer = value;
        } else {
            fail("unknown key \"" + key + "\"");
        }
    }
    return users;
}

std::vector<User> loadUsers(const std::string& path) {
    // Binary mode keeps carriage returns in the text, and trim removes them later.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the users file " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return parseUsers(s.str());
}

Reply loginReply(const std::vector<User>& users, std::string_view requestBody,
                 std::string* loggedInAs) {
    pugi::xml_document request;
    // The declaration names the request's code page; pugixml honours it.
    const bool parsed =
        request.load_buffer(requestBody.data(), requestBody.size(), pugi::parse_default,
                            pugi::encoding_auto);
    // These are absolute paths, so the root element must be User; any other root is refused as
    // malformed.
    pugi::xml_node name = request.select_node("/User/Username").node();
    pugi::xml_node password = request.select_node("/User/Password").node();
    // Only a malformed request gets HTTP 400; wrong credentials get 200 with a refusal body.
    if (!parsed || !name || !password)
        return {400, refusal("Felaktig inloggningsbegäran.")};

    const std::string n = name.text().get();
    const std::string p = password.text().get();
    // The first user whose name and password both match answers, so with duplicate names a later
    // entry is reached only through a different password.
    for (const User& u : users) {
        if (u.name == n && u.password == p) {
            if (loggedInAs)
                *loggedInAs = u.name;
            return {200, answerFor(u)};
        }
    }
    return {200, refusal("Felaktigt användarnamn eller lösenord.")};
}

StandIn::StandIn(std::vector<User> users) : users_(std::move(users)) {}

// Stopping here joins the thread before the members its handlers use, such as the mutex and the
// maps, are destroyed.
StandIn::~StandIn() {
    stop();
}

// Returns a copy so the caller can iterate without holding the lock while setUsers replaces the
// list.
std::vector<User> StandIn::users() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return users_;
}

void StandIn::setUsers(std::vector<User> users) {
    std::lock_guard<std::mutex> lock(mutex_);
    users_ = std::move(users);
}

// Falls back to the login name when the user is unknown or has no signature or an empty one.
std::string StandIn::prescriberName(const std::string& username) const {
    for (const User& u : users())
        if (u.name == username && u.signature && !u.signature->empty())
            return *u.signature;
    return username;
}

std::string StandIn::newToken() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device random;
    std::string token;
    // Gives 32 hex digits of 4 bits each; % 16 keeps every digit uniform because random_device's
    // range spans a power of two.
    for (int i = 0; i < 32; ++i)
        token += kDigits[random() % 16];
    return token;
}

std::string StandIn::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

int StandIn::start(int port) {
    // Calling start again replaces any server already running.
    stop();
    auto server = std::make_unique<httplib::Server>();
    // A request declaring a longer body is refused by the server with 413 before any handler runs.
    server->set_payload_max_length(kMaxPostBytes);
    // A browser shows what comes back: a post over a limit, the server's own
    // ones included, gets a page that says so instead of an empty answer.
    server->set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request&, httplib::Response& res) {
            // Only 413 is rewritten; every other error keeps the server's own response.
            if (res.status != 413)
                return httplib::Server::HandlerResponse::Unhandled;
            // kMaxPostBytes >> 20 turns bytes into mebibytes: (64 << 20) >> 20 prints "64".
            res.set_content(messagePage("För stor förfrågan", "Sidan tar emot högst " +
                                                                   std::to_string(kMaxPostBytes >> 20) +
                                                                   " MB åt gången."),
                            kHtmlType);
            if (log)
                log("post too large");
            return httplib::Server::HandlerResponse::Handled;
        }));

    server->Post(kLoginPath, [this](const httplib::Request& req, httplib::Response& res) {
        // Counts every login post, refused and malformed ones included.
        ++loginRequests_;
        std::string who;
        // users() copies the list under the lock, so a setUsers call during a login does not
        // affect it.
        Reply reply = loginReply(users(), req.body, &who);
        res.status = reply.httpStatus;
        res.set_content(reply.body, kXmlType);
        if (log)
            log(who.empty() ? "login refused" : "login " + who);
    });
    server->Post(kVnrPath, [this](const httplib::Request& req, httplib::Response& res) {
        pugi::xml_document request;
        // The body is parsed without a check; an unparsable one counts zero Product elements, and
        // Status is always "0".
        request.load_buffer(req.body.data(), req.body.size());
        pugi::xml_document doc;
        pugi::xml_node root = newAnswer(doc, "VnrCheckAnswer");
        addText(root, "Status", "0");
        addText(root, "Products",
                std::to_string(request.select_nodes("/VnrCheck/Product").size()));
        res.set_content(serialise(doc), kXmlType);
        if (log)
            log("vnr check");
    });

    // The route pattern uses prescribingPath as it is at start(); a later change affects only the
    // form's action on the page.
    server->Get(exactPattern(prescribingPath), [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(prescribingPage(prescribingPath), kHtmlType);
        if (log)
            log("prescribing page");
    });
    // The document of a patient with many medicines is far above the
    // server's form limit (8 KB), which only a handler reading the body
    // itself escapes.
    server->Post(exactPattern(prescribingPath), [this](const httplib::Request&, httplib::Response& res,
                                                       const httplib::ContentReader& reader) {
        std::string body;
        bool tooLarge = false;
        // A body sent in chunks has no length for the server to check: the
        // rest is read and dropped, so that the answer still reaches the
        // browser.
        const bool whole = reader([&](const char* data, std::size_t size) {
            // Once one chunk would push the total past the limit, tooLarge stays true and no later
            // chunk is kept, however small.
            tooLarge = tooLarge || body.size() + size > kMaxPostBytes;
            if (!tooLarge)
                body.append(data, size);
            return true;
        });
        // Either the reader's own count or a 413 already set on the response ends the request with
        // 413.
        if (tooLarge || res.status == 413) {
            res.status = 413;
            return;
        }
        // A false result from the reader means the body was not received completely.
        if (!whole) {
            res.status = 400;
            return;
        }
        const std::string text = formValue(body, "txtXml");
        // Called with the raw field before parsing, so refused documents reach it too.
        if (onDocument)
            onDocument(text);
        std::string reason;
        std::optional<HandOff> handOff = readHandOff(text, &reason);
        if (!handOff) {
            res.status = 400;
            res.set_content(messagePage("Förskrivningsfilen kunde inte läsas", reason), kHtmlType);
            if (log)
                log("prescription document refused");
            return;
        }
        const std::string token = newToken();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A copy goes into the map; the page below is built from the local value.
            handOffs_[token] = *handOff;
            handOffOrder_.push_back(token);
            // handOffOrder_ holds tokens in insertion order, so each post beyond the limit drops
            // the oldest token from both containers.
            if (handOffOrder_.size() > kKeptHandOffs) {
                handOffs_.erase(handOffOrder_.front());
                handOffOrder_.erase(handOffOrder_.begin());
            }
        }
        res.set_content(handOffPage(*handOff, token), kHtmlType);
        if (log)
            log("prescription document received (" + std::to_string(handOff->current.size()) +
                " current medicines)");
    });
    server->Post(kDemoPrescribePath, [this](const httplib::Request& req, httplib::Response& res) {
        std::optional<HandOff> handOff;
        int number = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Lookup and counter increment share one lock, so concurrent posts get distinct
            // numbers; the hand-off is copied so that the file is written after the lock is
            // released.
            auto it = handOffs_.find(formValue(req.body, "token"));
            if (it != handOffs_.end()) {
                handOff = it->second;
                // The token stays stored, so posting the same page again writes another message
                // with the next number.
                number = ++demoCount_;
            }
        }
        // An empty pnr also gets 404, since handOffPage offers no button for such a hand-off.
        if (!handOff || handOff->pnr.empty()) {
            res.status = 404;
            res.set_content(messagePage("Okänd förskrivning", "Öppna förskrivningen från Vistrel igen."),
                            kHtmlType);
            return;
        }
        const auto [issueTime, digits] = now();
        // For example, the third prescription of a run gives "STANDIN-", then 14 digits, then
        // "-3"; the number keeps two ids in the same second apart.
        const std::string setId = "STANDIN-" + digits + "-" + std::to_string(number);
        try {
            // writeMessage throws when the folder check, the write or the rename fails; the reason
            // then reaches the browser with status 500.
            const std::string written = writeMessage(
                *handOff, setId, demoMessage(*handOff, prescriberName(handOff->username), setId, issueTime));
            res.set_content(messagePage("Receptet har skickats", "Meddelandet ligger i " + written + "."),
                            kHtmlType);
            if (log)
                log("demo prescription written");
        } catch (const std::exception& e) {
            res.status = 500;
            res.set_content(messagePage("Receptet kunde inte skickas", e.what()), kHtmlType);
            if (log)
                log("demo prescription not written");
        }
    });

    int bound = -1;
    // Port 0 lets the library pick any free port and return it; an explicit port is kept as given
    // once binding succeeds.
    if (port == 0)
        bound = server->bind_to_any_port("127.0.0.1");
    else if (server->bind_to_port("127.0.0.1", port))
        bound = port;
    // Both branches leave -1 when binding failed.
    if (bound <= 0)
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));

    // server_ and port_ are set only after binding succeeded, so a failed start leaves the object
    // stopped.
    server_ = std::move(server);
    port_ = bound;
    httplib::Server* s = server_.get();
    // The thread gets the raw pointer; server_ keeps ownership until stop() has joined the thread.
    thread_ = std::thread([s] { s->listen_after_bind(); });
    // Waits until the listening loop runs, so callers can send requests as soon as start returns.
    while (!s->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
}

void StandIn::stop() {
    if (!server_)
        return;
    // Makes listen_after_bind return, which ends the thread so it can be joined; the server is
    // destroyed only after the join.
    server_->stop();
    if (thread_.joinable())
        thread_.join();
    server_.reset();
}

}  // namespace fendra
