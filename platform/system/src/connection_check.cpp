/*
 * Tells whether a host and port accept a connection, using libcurl. The address is first reduced
 * to a plain http one with an explicit port, then a single handle is set up to connect, directly
 * or through a proxy tunnel, and to stop there. Any failure on the way, from an unusable address
 * to a timeout, gives false.
 */
#include "vexel/system/ConnectionCheck.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace vexel::platform {

namespace {

// "http://host:port/" for an http or https address, with the scheme's port when it names
// none; empty for anything else. The check then opens the TCP connection alone, without the
// TLS handshake of an https address.
std::string PlainAddressOf(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
    // Without flags the parser refuses an address that has no scheme instead of guessing one.
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
    // These start as null because a failed read skips the ones after it, and curl_free accepts
    // null.
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    std::string plain;
    if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        const std::string s = scheme;
        if (s == "http" || s == "https") plain = "http://" + std::string(host) + ":" + port + "/";
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    return plain;
}

}  // namespace

bool CanConnectTo(std::string_view url, const CheckProxy* proxy,
                  std::chrono::milliseconds timeout) {
    static std::once_flag once;
    // libcurl's global setup has to come before the first handle, and call_once keeps simultaneous
    // first calls from running it twice.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const std::string address = PlainAddressOf(std::string(url));
    if (address.empty()) return false;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(),
                                                             &curl_easy_cleanup);
    if (!easy) return false;
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, address.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    // The transfer ends once the connection, including any proxy tunnel, stands, so no request
    // follows.
    curl_easy_setopt(h, CURLOPT_CONNECT_ONLY, 1L);
    // Keeps libcurl from using signals for its timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
    // Limits the whole operation, not just the connecting phase.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    std::string proxyHost;
    if (proxy) {
        // The colons of a bare IPv6 address would be read as a port separator, so "::1" becomes
        // "[::1]". The search for a colon comes first, which also keeps front() from being called
        // on an empty host.
        proxyHost = proxy->host.find(':') != std::string::npos && proxy->host.front() != '['
                        ? "[" + proxy->host + "]"
                        : proxy->host;
        curl_easy_setopt(h, CURLOPT_PROXY, proxyHost.c_str());
        curl_easy_setopt(h, CURLOPT_PROXYPORT, static_cast<long>(proxy->port));
        curl_easy_setopt(h, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        // With a tunnel the proxy must itself reach the target before it agrees, so success says
        // something about the site and not only about the proxy.
        curl_easy_setopt(h, CURLOPT_HTTPPROXYTUNNEL, 1L);
        curl_easy_setopt(h, CURLOPT_NOPROXY, "");
        if (!proxy->user.empty()) {
            curl_easy_setopt(h, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxy->user.c_str());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxy->password.c_str());
        }
    } else {
        curl_easy_setopt(h, CURLOPT_PROXY, "");
    }
    return curl_easy_perform(h) == CURLE_OK;
}

}  // namespace vexel::platform
