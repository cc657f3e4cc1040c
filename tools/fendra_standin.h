#pragma once

// A stand-in for Fendra's login endpoint and web prescribing page on the
// loopback interface, for tests and for trying the program without the
// real service.

#include <atomic>
#include <cstddef>
#include <map>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fendra_prescribing.h"

namespace httplib {
class Server;
}

namespace fendra {

struct StatusMessage {
    std::string status;
    std::optional<std::string> description;  // none: the Message has no Description
};

struct User {
    std::string name;
    std::string password;
    std::optional<std::string> signature;  // none: the answer has no Signature
    std::vector<StatusMessage> messages;
    std::optional<std::string> answer;  // sent as the whole answer instead
};

// Reads the users file format (see demo-users.txt). Throws
// std::runtime_error naming the line of the first fault.
std::vector<User> parseUsers(std::string_view text);
std::vector<User> loadUsers(const std::string& path);

// The largest request body the stand-in reads, far above the prescription
// document of the largest patient (about 350 KB for 300 current medicines,
// more once the form encodes it); a larger one gets a page saying so.
inline constexpr std::size_t kMaxPostBytes = std::size_t{64} << 20;

struct Reply {
    int httpStatus = 200;
    std::string body;
};

// The answer to one login request body: the user's own answer when name and
// password match, a refusal (status "2") otherwise.
Reply loginReply(const std::vector<User>& users, std::string_view requestBody,
                 std::string* loggedInAs = nullptr);

class StandIn {
public:
    explicit StandIn(std::vector<User> users = {});
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    // Listens on 127.0.0.1 (port 0: any free port) in a thread of its own and
    // returns once requests are answered. Returns the port. Throws
    // std::runtime_error when the port cannot be had.
    int start(int port = 0);
    // Stops listening and waits for the thread; nothing when not started.
    void stop();

    int port() const { return port_; }
    std::string baseUrl() const;  // http://127.0.0.1:<port>, no trailing slash

    // Replaces the users between requests.
    void setUsers(std::vector<User> users);
    // Login requests received since the start.
    int loginRequests() const { return loginRequests_.load(); }

    // One line per request (never a password); none by default.
    std::function<void(const std::string&)> log;

    // Where the prescribing page is served (the settings' InitXmlUrl); set
    // before start().
    std::string prescribingPath = kDefaultPrescribingPath;
    // Called with every document posted to the prescribing page, as posted.
    // For tests: it holds a password, and nothing else keeps it.
    std::function<void(const std::string&)> onDocument;

private:
    std::vector<User> users() const;
    std::string prescriberName(const std::string& username) const;
    std::string newToken();

    mutable std::mutex mutex_;
    std::vector<User> users_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> loginRequests_{0};
    // Hand-offs by the token their page's button posts; the oldest go first.
    std::map<std::string, HandOff> handOffs_;
    std::vector<std::string> handOffOrder_;
    int demoCount_ = 0;
};

}  // namespace fendra
