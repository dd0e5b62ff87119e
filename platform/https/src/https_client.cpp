/*
 * Downloads one address into a file with libcurl, one transfer at a time in the whole process.
 * Download takes the running flag, creates a temporary file beside the destination, sets up a curl
 * handle and runs it to its end. While curl works it calls OnBody, which counts and stores the
 * body, and OnProgress, which lets the caller do something in between; both reach the request and
 * the file through one Transfer. Afterwards curl's code, the HTTP status and the flags set in
 * Transfer decide the outcome, and only a 200 with a body replaces the destination.
 */
#include "vexel/https/HttpsClient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>

namespace vexel::platform {
namespace fs = std::filesystem;

namespace {

std::atomic<bool> downloadRunning{false};

// Holds the running flag for one scope. The exchange returns the earlier value, so of several
// callers only the one that turned false into true holds it; a refused guard must leave the flag
// alone when it goes, or it would release the other caller's hold.
class RunningGuard {
  public:
    RunningGuard() : held_(!downloadRunning.exchange(true)) {}
    ~RunningGuard() {
        if (held_) downloadRunning.store(false);
    }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;
    bool held() const { return held_; }

  private:
    bool held_;
};

void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The permissions a newly created file gets under the process's file mask.
mode_t NewFileMode() {
    // This mask stands when the status file cannot be read or has no such line. With a line of
    // "Umask: 0027" the octal parse gives 027, and 0666 & ~027 is 0640. Asking umask() itself
    // would mean changing the mask for all threads for a moment.
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
            break;
        }
    }
    return 0666 & ~mask;
}

// The body's temporary file beside the destination; removed unless it was moved into place.
class PartFile {
  public:
    explicit PartFile(const fs::path& destination) {
        fs::path folder = destination.parent_path();
        if (folder.empty()) folder = ".";
        // The same folder keeps the later rename within one file system. For "/a/file.bin" the
        // pattern is "/a/.file.bin.part-XXXXXX".
        std::string pattern = (folder / ("." + destination.filename().string() + ".part-XXXXXX"))
                                  .string();
        // mkstemp writes the chosen name into the pattern and creates the file for its owner only,
        // hence the change of mode below. On failure path_ stays empty, so the destructor removes
        // nothing.
        fd_ = ::mkstemp(pattern.data());
        if (fd_ >= 0) {
            path_ = pattern;
            ::fchmod(fd_, NewFileMode());
        }
    }
    ~PartFile() {
        Close();
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    bool ok() const { return fd_ >= 0; }

    // Repeats until all is written, since write may take only part of the data or be interrupted
    // by a signal before taking any.
    bool Write(const char* data, size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    // Closes first, because a delayed write error may only show up in close. Clearing path_ after
    // the rename keeps the destructor from unlinking; after a failure path_ is still set and the
    // temporary file is removed.
    bool MoveTo(const fs::path& destination) {
        if (!Close()) return false;
        if (::rename(path_.c_str(), destination.c_str()) != 0) return false;
        path_.clear();
        return true;
    }

  private:
    bool Close() {
        if (fd_ < 0) return true;
        const int result = ::close(fd_);
        // Reset even when close failed, so that the destructor does not close the same number
        // again.
        fd_ = -1;
        return result == 0;
    }
    int fd_ = -1;
    std::string path_;
};

constexpr auto kWaitingCallInterval = std::chrono::milliseconds(50);

struct Transfer {
    const DownloadRequest* request = nullptr;
    PartFile* file = nullptr;
    std::uint64_t bytes = 0;
    bool overCap = false;
    bool writeFailed = false;
    // Starts at the clock's epoch, so the first progress call normally reaches whileWaiting
    // without a delay.
    std::chrono::steady_clock::time_point lastWaitingCall{};
};

// Curl may call this far more often than the interval, so calls in between are dropped. Returning
// anything but 0 here would risk aborting the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (!t->request->whileWaiting) return 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - t->lastWaitingCall >= kWaitingCallInterval) {
        t->lastWaitingCall = now;
        t->request->whileWaiting();
    }
    return 0;
}

// Returning less than the given length makes curl stop with a write error. That code alone does
// not tell the cap from a failing disk, so the flags in Transfer record which it was.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    // Written as a subtraction so that it cannot overflow; bytes never passes maxBytes. With a cap
    // of 4096 and 4000 bytes stored, a block of 96 still fits and one of 97 is refused.
    if (length > t->request->maxBytes - t->bytes) {
        t->overCap = true;
        return 0;
    }
    if (!t->file->Write(data, length)) {
        t->writeFailed = true;
        return 0;
    }
    t->bytes += length;
    if (t->request->onData) t->request->onData();
    return length;
}

// Puts a bare IPv6 address in brackets, so "::1" becomes "[::1]" and its colons are not read as
// the start of a port. A host already in brackets stays as it is.
std::string ProxyHost(const std::string& host) {
    if (host.find(':') != std::string::npos && host.front() != '[') return "[" + host + "]";
    return host;
}

// Failures that come from what the far side sent rather than from reaching it.
bool RemoteFailure(CURLcode code, long status) {
    switch (code) {
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_FILESIZE_EXCEEDED:
            return true;
        default:
            // A status means that a response had begun: a timeout after a 200 counts as remote, a
            // refused connection with status 0 does not.
            return status != 0;
    }
}

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

}  // namespace

// Lets callers recognise the cap in errorCode without including curl's header.
int DownloadCapErrorCode() { return CURLE_FILESIZE_EXCEEDED; }

DownloadResult Download(const DownloadRequest& request) {
    DownloadResult result;
    // Declared before the file and the handle, so it is released last, after both are cleaned up.
    // A call made from inside a callback gets Busy at once instead of waiting for itself.
    RunningGuard guard;
    if (!guard.held()) {
        result.outcome = DownloadOutcome::Busy;
        result.errorText = "another download is running";
        return result;
    }
    InitOnce();

    PartFile file(request.destination);
    if (!file.ok()) {
        result.outcome = DownloadOutcome::FileFailure;
        result.errorText = "cannot create a file beside " + request.destination.string();
        return result;
    }
    EasyHandle easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy) {
        result.errorText = "cannot start a transfer";
        return result;
    }
    CURL* h = easy.get();
    Transfer transfer;
    transfer.request = &request;
    transfer.file = &file;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Curl takes this limit in whole seconds, so it is rounded up: 1500 ms gives 2. The minimum of
    // 1 matters because 0 would switch the low-speed check off.
    const long socketSeconds =
        std::max<long>(1, static_cast<long>((request.socketTimeout.count() + 999) / 1000));
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    // Limits the first address and, with the next option, every redirection target to these two
    // schemes; a redirection to file: or ftp: fails.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirections));
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    // Sets the lowest version accepted, not the only one.
    curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    if (!request.trustedRoots.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, request.trustedRoots.c_str());
    curl_easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.socketTimeout.count()));
    // Together with the next option this ends a transfer that stays below one byte a second for
    // socketSeconds. There is no limit on the total time, so a slow but steady download may
    // finish.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, socketSeconds);
    // Refuses a body whose announced length is over the cap before it is stored; OnBody does the
    // counting for a body without a length.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    // Curl does not call OnProgress unless this is turned off.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    std::string proxyHost;
    if (request.proxy) {
        proxyHost = ProxyHost(request.proxy->host);
        curl_easy_setopt(h, CURLOPT_PROXY, proxyHost.c_str());
        curl_easy_setopt(h, CURLOPT_PROXYPORT, static_cast<long>(request.proxy->port));
        curl_easy_setopt(h, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        // The setting names the proxy for every address; the environment's exceptions do not
        // apply.
        curl_easy_setopt(h, CURLOPT_NOPROXY, "");
        // A password without a user name is not sent.
        if (!request.proxy->user.empty()) {
            curl_easy_setopt(h, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, request.proxy->user.c_str());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, request.proxy->password.c_str());
        }
    } else {
        // An empty proxy also turns off the proxies named in the environment.
        curl_easy_setopt(h, CURLOPT_PROXY, "");
    }

    const CURLcode code = curl_easy_perform(h);
    // Read after failures too, since RemoteFailure needs it; it stays 0 when no response came.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
    result.bodyBytes = transfer.bytes;

    if (code == CURLE_OK) {
        // Curl reports success for a 404 or 500 as well. Their body went into the temporary file,
        // which is removed on return.
        if (result.status != 200) {
            result.outcome = DownloadOutcome::HttpStatus;
            return result;
        }
        // An empty 200 is still Ok but leaves an existing destination untouched.
        if (transfer.bytes > 0 && !file.MoveTo(request.destination)) {
            result.outcome = DownloadOutcome::FileFailure;
            result.errorText = "cannot write " + request.destination.string();
            return result;
        }
        result.outcome = DownloadOutcome::Ok;
        return result;
    }

    result.errorCode = static_cast<int>(code);
    result.errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    result.remote = RemoteFailure(code, result.status);
    // When OnBody hit the cap curl reports a write error, so code and text are replaced here and
    // both ways of passing the cap look the same to the caller.
    if (transfer.overCap || code == CURLE_FILESIZE_EXCEEDED) {
        result.outcome = DownloadOutcome::TooLarge;
        result.errorCode = CURLE_FILESIZE_EXCEEDED;
        result.remote = true;
        result.errorText = "the body is larger than " + std::to_string(request.maxBytes) +
                           " bytes";
    } else if (transfer.writeFailed) {
        result.outcome = DownloadOutcome::FileFailure;
        result.errorText = "cannot write " + request.destination.string();
    } else {
        result.outcome = DownloadOutcome::TransportFailure;
    }
    return result;
}

}  // namespace vexel::platform
