/*
 * Finds the proxy for a protocol, first from environment variables, then from the GNOME settings.
 * SystemProxyFor turns to DesktopProxy when EnvironmentProxy gives nothing, which includes a
 * variable whose value cannot be parsed. Both sources end in ParseHostAndPort, so host and port
 * obey the same rules whatever their origin. Asking the desktop starts up to three gsettings
 * processes in turn and can block for about three seconds on each.
 */
#include "vexel/system/SystemProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <vector>

extern char** environ;

namespace vexel::platform {

namespace {

constexpr const char* kGsettings = "/usr/bin/gsettings";
constexpr auto kGsettingsWait = std::chrono::seconds(3);
constexpr size_t kMaxOutput = 4096;

bool IsHostNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
}

std::optional<int> ParsePort(std::string_view text) {
    // Five digits at most keep port well inside int; 99999 is then refused by the range check.
    if (text.empty() || text.size() > 5) return std::nullopt;
    int port = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

std::optional<std::string> ParseHost(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.front() == '[') {
        // At least one character must stand between the brackets. They are taken off, so the
        // returned host is the bare IPv6 address.
        if (text.size() < 3 || text.back() != ']') return std::nullopt;
        const std::string inside(text.substr(1, text.size() - 2));
        in6_addr address{};
        if (::inet_pton(AF_INET6, inside.c_str(), &address) != 1) return std::nullopt;
        return inside;
    }
    // 253 is the longest host name DNS allows. A colon is refused here, so an IPv6 address without
    // brackets does not pass.
    if (text.size() > 253 || !std::all_of(text.begin(), text.end(), IsHostNameChar))
        return std::nullopt;
    return std::string(text);
}

// The output of gsettings get SCHEMA KEY, without the final line break; nothing when it did
// not run, failed or took too long.
std::optional<std::string> GsettingsGet(const std::string& schema, const std::string& key) {
    if (::access(kGsettings, X_OK) != 0) return std::nullopt;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv = {kGsettings, "get", schema, key};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, kGsettings, &actions, nullptr, args.data(), environ);
    // The parent's write end is closed right after this, because read reports the end of output
    // only once no writer is left.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return std::nullopt;
    }
    std::string text;
    bool complete = false;
    const auto deadline = std::chrono::steady_clock::now() + kGsettingsWait;
    // complete is set only at a proper end of output; a timeout, a read error or more than 4096
    // bytes leaves it false.
    while (text.size() <= kMaxOutput) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // poll takes a negative timeout as no limit, so a passed deadline has to end the loop
        // first.
        if (left.count() <= 0) break;
        pollfd p{out[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[512];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            complete = n == 0;
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    // Killed before the wait, which would otherwise last as long as the child does. waitpid
    // follows in both cases, so no zombie stays.
    if (!complete) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// A GVariant string as gsettings prints it: 'text', with \' and \\ escapes.
std::optional<std::string> UnquoteVariantString(std::string_view printed) {
    if (printed.size() < 2 || printed.front() != '\'' || printed.back() != '\'')
        return std::nullopt;
    std::string text;
    for (size_t i = 1; i + 1 < printed.size(); ++i) {
        char c = printed[i];
        if (c == '\\') {
            // A backslash just before the last quote would escape it and leave the string open:
            // 'a\' is refused, while 'a\'b' gives a'b.
            if (i + 2 >= printed.size()) return std::nullopt;
            c = printed[++i];
        }
        text += c;
    }
    return text;
}

}  // namespace

std::optional<ProxyAddress> ParseHostAndPort(std::string_view text) {
    // The last colon separates the port: [::1]:8080 splits into [::1] and 8080, while ::1:8080 is
    // refused below for its missing brackets.
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view hostPart = text.substr(0, colon);
    // An IPv6 address needs its brackets, so the port's colon is the one after "]".
    if (hostPart.find(':') != std::string_view::npos && hostPart.front() != '[')
        return std::nullopt;
    auto host = ParseHost(hostPart);
    auto port = ParsePort(text.substr(colon + 1));
    if (!host || !port) return std::nullopt;
    return ProxyAddress{*host, *port};
}

std::optional<ProxyAddress> ParseProxyUrl(std::string_view text) {
    constexpr std::string_view kScheme = "http://";
    if (text.size() < kScheme.size()) return std::nullopt;
    std::string scheme(text.substr(0, kScheme.size()));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Case does not matter, but the scheme is required: proxy:3128 alone gives nullopt.
    if (scheme != kScheme) return std::nullopt;
    std::string_view rest = text.substr(kScheme.size());
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    // User name and password are dropped. The last '@' counts, so a password may contain one:
    // u:p@q@proxy:3128 leaves proxy:3128.
    const size_t at = rest.rfind('@');
    if (at != std::string_view::npos) rest = rest.substr(at + 1);
    return ParseHostAndPort(rest);
}

std::optional<ProxyAddress> EnvironmentProxy(std::string_view protocol) {
    std::string name = std::string(protocol) + "_proxy";
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const std::string& variable : {name, upper}) {
        const char* value = std::getenv(variable.c_str());
        // The first variable with a value decides: if http_proxy cannot be parsed, HTTP_PROXY is
        // not tried. An empty value counts as unset.
        if (value && *value) return ParseProxyUrl(value);
    }
    return std::nullopt;
}

std::optional<ProxyAddress> DesktopProxy(std::string_view protocol) {
    if (protocol != "http" && protocol != "https") return std::nullopt;
    const auto mode = GsettingsGet("org.gnome.system.proxy", "mode");
    // A mode that could not be unquoted compares unequal to manual, so it ends here as well.
    if (!mode || UnquoteVariantString(*mode) != "manual") return std::nullopt;
    const std::string schema = "org.gnome.system.proxy." + std::string(protocol);
    const auto hostText = GsettingsGet(schema, "host");
    const auto portText = GsettingsGet(schema, "port");
    if (!hostText || !portText) return std::nullopt;
    const auto host = UnquoteVariantString(*hostText);
    // gsettings prints the port as a bare number, so there is nothing to unquote; 0 is refused.
    const auto port = ParsePort(*portText);
    if (!host || !port) return std::nullopt;
    in6_addr v6{};
    // A bare IPv6 address needs brackets for ParseHostAndPort: ::1 with port 8080 becomes
    // [::1]:8080.
    const bool isV6 = ::inet_pton(AF_INET6, host->c_str(), &v6) == 1;
    return ParseHostAndPort((isV6 ? "[" + *host + "]" : *host) + ":" + std::to_string(*port));
}

std::optional<ProxyAddress> SystemProxyFor(std::string_view protocol) {
    if (auto proxy = EnvironmentProxy(protocol)) return proxy;
    return DesktopProxy(protocol);
}

std::string FormatHostAndPort(const ProxyAddress& proxy) {
    // Hosts from ParseHost contain a colon only if they are IPv6; the brackets let
    // ParseHostAndPort read the result again.
    const bool isV6 = proxy.host.find(':') != std::string::npos;
    return (isV6 ? "[" + proxy.host + "]" : proxy.host) + ":" + std::to_string(proxy.port);
}

}  // namespace vexel::platform
