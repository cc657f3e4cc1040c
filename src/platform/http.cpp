/*
 * Sends one blocking POST through libcurl and returns the status and the whole body, or throws
 * AppError. libcurl's global setup runs once before the first handle. collect gathers the answer
 * into response.body, and failures to reach the server are told apart from other transport
 * failures.
 */
#include "platform/http.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/error.h"

namespace vistrel {

namespace {

constexpr std::int32_t kTransportFailure = -2146697208;  // 0x800C0008: download failure

std::size_t collect(char* data, std::size_t size, std::size_t n, void* user) {
    // Returning the full size*n tells libcurl every byte was taken. A smaller count would abort
    // the transfer with a write error.
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

void initOnce() {
    static std::once_flag once;
    // call_once keeps concurrent first posts from both running curl_global_init.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpResponse CurlHttpClient::post(const std::string& url, const std::string& body) {
    initOnce();
    CURL* curl = curl_easy_init();
    if (!curl)
        throw AppError(kTransportFailure, "HTTP-förfrågan kunde inte skapas");

    HttpResponse response;
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml; charset=ISO-8859-1");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // With the explicit size set next, bytes after a NUL in body are sent too.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds_);
    // The connect limit is the smaller of the overall limit and 30 seconds: the default 60 gives
    // 30, and a 10-second client gives 10.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeoutSeconds_ < 30 ? timeoutSeconds_ : 30L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");

    CURLcode rc = curl_easy_perform(curl);
    // On failure the status stays 0.
    if (rc == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    // The handle and headers are freed before any throw, so error paths release them too.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    if (rc != CURLE_OK) {
        // libcurl's detailed message is used when it wrote one; otherwise the generic text for the
        // code.
        std::string reason = errbuf[0] ? errbuf : curl_easy_strerror(rc);
        switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
            throw AppError(err::kServerUnreachable, "Servern kunde inte nås: " + reason);
        default:
            throw AppError(kTransportFailure, "HTTP-förfrågan misslyckades: " + reason);
        }
    }
    return response;
}

}  // namespace vistrel
