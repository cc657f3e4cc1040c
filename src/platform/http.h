#pragma once

#include <string>

namespace vistrel {

struct HttpResponse {
    long status = 0;
    std::string body;
};

// A synchronous HTTP POST. A server that cannot be reached (refused,
// unresolvable, no route, no answer in time) raises -2146697211; every other
// transport failure raises another number. Any HTTP status is an answer.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual HttpResponse post(const std::string& url, const std::string& body) = 0;
};

// libcurl, with certificate and host verification on and an overall time
// limit, so a server that accepts and never answers cannot freeze the program.
class CurlHttpClient : public HttpClient {
public:
    explicit CurlHttpClient(long timeoutSeconds = 60) : timeoutSeconds_(timeoutSeconds) {}
    HttpResponse post(const std::string& url, const std::string& body) override;

private:
    long timeoutSeconds_;
};

}  // namespace vistrel
