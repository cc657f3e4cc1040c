/*
 * Exercises the HTTP client's post against a real server on the loopback interface. LoopbackServer
 * registers the test's routes, binds an ephemeral port, then serves on its own thread until
 * destroyed. Three outcomes are checked: an answer comes back with its status and body even when
 * the status is 500, while a refused connection, an unresolvable host and a late answer each raise
 * kServerUnreachable.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <thread>

#include "platform/error.h"
#include "platform/http.h"

using namespace vistrel;

namespace {

// A loopback server on an ephemeral port for the length of a test.
class LoopbackServer {
public:
    explicit LoopbackServer(std::function<void(httplib::Server&)> routes) {
        // Routes are added before binding, so the server has its handlers before it can accept any
        // request.
        routes(server_);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Polls every 2 ms, so the server is serving by the time the test posts to it.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~LoopbackServer() {
        // The stop has to come first: otherwise the listening thread never returns and the join
        // blocks.
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Nothing listens on the returned port afterwards, so a connection to it is refused.
int freePort() {
    httplib::Server s;
    return s.bind_to_any_port("127.0.0.1");  // closed again when s goes
}

}  // namespace

TEST(Http, PostsTheBodyAndReturnsTheAnswerWhateverTheStatus) {
    std::string received;
    LoopbackServer server([&](httplib::Server& s) {
        s.Post("/login", [&](const httplib::Request& req, httplib::Response& res) {
            received = req.body;
            res.status = 500;
            res.set_content("<Answer>fel</Answer>", "text/xml");
        });
    });
    CurlHttpClient http;
    // The byte 0xE5 is not valid UTF-8 on its own; the check shows the body is sent byte for byte.
    HttpResponse r = http.post(server.url("/login"), "<User>\xe5</User>");
    EXPECT_EQ(received, "<User>\xe5</User>");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "<Answer>fel</Answer>");
}

TEST(Http, RefusedOrUnresolvableServerIsUnreachable) {
    CurlHttpClient http(5);
    const std::string urls[] = {"http://127.0.0.1:" + std::to_string(freePort()) + "/x",
                                "http://no-such-host.invalid/x"};
    for (const auto& url : urls) {
        try {
            http.post(url, "<a/>");
            ADD_FAILURE() << url;
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), err::kServerUnreachable) << url;
        }
    }
}

TEST(Http, ServerThatNeverAnswersEndsInTimeAsUnreachable) {
    LoopbackServer server([](httplib::Server& s) {
        s.Post("/slow", [](const httplib::Request&, httplib::Response& res) {
            // The handler answers two seconds late, so the post has to give up first to raise.
            std::this_thread::sleep_for(std::chrono::seconds(2));
            res.set_content("<late/>", "text/xml");
        });
    });
    CurlHttpClient http(1);
    try {
        http.post(server.url("/slow"), "<a/>");
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), err::kServerUnreachable);
    }
}
