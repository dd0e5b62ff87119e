// One HTTP or HTTPS GET into a file. The server's certificate always has to chain to a trusted
// root, be within its validity and match the host name; only http and https are spoken, for
// the first address and for every redirection. The body is written to a temporary file beside
// the destination and takes the destination's place only when the server answered 200 with a
// body; whatever else happens, no part of a body is left behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace vexel::platform {

// An HTTP proxy for the download; credentials are sent only when user is not empty.
struct HttpProxy {
    std::string host;
    int port = 3128;
    std::string user;
    std::string password;
};

inline constexpr std::uint64_t kDefaultDownloadCap = 100ull * 1024 * 1024;

struct DownloadRequest {
    std::string url;
    std::filesystem::path destination;
    // Unset: no proxy at all, whatever the environment says.
    const HttpProxy* proxy = nullptr;
    std::string userAgent;
    int maxRedirections = 5;
    std::uint64_t maxBytes = kDefaultDownloadCap;
    // The connection (with its TLS handshake) must be made within this time, and the transfer
    // fails when no data arrives for as long.
    std::chrono::milliseconds socketTimeout{60000};
    // Certificates of the roots to trust in place of the system's store (PEM). Empty: the
    // system's store.
    std::filesystem::path trustedRoots;
    // Called after every piece of the body that arrives.
    std::function<void()> onData;
    // Called now and then while the transfer waits (connecting, the handshake, a pause of the
    // server), so a window can keep painting; at most every 50 ms.
    std::function<void()> whileWaiting;
};

enum class DownloadOutcome {
    Ok,                 // status 200; the body, when there was one, is in the destination
    HttpStatus,         // the server answered with another status
    TransportFailure,   // no answer: connection, certificate, protocol, redirections, time-out
    TooLarge,           // the body would pass maxBytes
    FileFailure,        // the temporary file could not be made, written or renamed
    Busy,               // another download is running in this process
};

struct DownloadResult {
    DownloadOutcome outcome = DownloadOutcome::TransportFailure;
    long status = 0;          // the last HTTP status received, 0 when none
    int errorCode = 0;        // the transfer library's code of a failure, 0 when none
    bool remote = false;      // the failure came from what the far side sent
    std::string errorText;    // a readable reason of the failure
    std::uint64_t bodyBytes = 0;
};

// The transfer library's code for a body over the size cap.
int DownloadCapErrorCode();

// Runs the request on the calling thread. One download at a time per process: a call made
// while another runs (from its onData, say) is refused with Busy and touches nothing.
DownloadResult Download(const DownloadRequest& request);

}  // namespace vexel::platform
