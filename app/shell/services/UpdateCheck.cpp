/*
 * Downloads a list of updates, walks through it line by line and acts on each entry: a newer
 * program version is offered, a new notice is shown, a new CA list is installed. UpdateRun holds
 * the state of one such walk, namely the counters of what was already handled and the result so
 * far. CA lists go on to UpdateCAFile, which can also be called by itself and installs a list only
 * after its checks have passed. A counter moves on only once its notice was accepted or its list
 * installed, so anything else is tried again at a later check.
 */
#include "UpdateCheck.h"

#include <openssl/evp.h>

#include <charconv>
#include <fstream>
#include <memory>
#include <optional>

#include "LogUtil.h"
#include "MainView.h"
#include "Settings.h"
#include "TextRoutines.h"
#include "tarnelle.h"
#include "vexel/IniDocument.h"

namespace vexel::shell {
namespace fs = std::filesystem;

namespace {

constexpr int kErrorUpdatesUnavailable = 13;  // ErrorsList
constexpr int kErrorCAVerification = 15;       // ErrorsList
constexpr int kInfoUpdateAvailable = 11;       // InfoList
constexpr int kInfoNoUpdates = 12;             // InfoList
constexpr int kInfoCAUpdated = 25;             // InfoList
constexpr int kInfoNoticesWaiting = 61;        // InfoList

// A whole non-negative number that fits an int; nothing otherwise.
std::optional<int> ParseCount(std::string_view text) {
    // IsAllDigits is true for empty text, hence the separate test. It also refuses signs, so "-5"
    // gives nothing, and from_chars refuses what an int cannot hold, such as 2147483648.
    if (text.empty() || !IsAllDigits(text)) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A dotted version whose every field is such a number.
bool IsDottedVersion(std::string_view text) {
    std::vector<std::string> fields;
    SplitString(fields, text, ".");
    for (const std::string& f : fields)
        if (!ParseCount(f)) return false;
    return true;
}

// The highest numbers already handled. Only greater ones count as new, so with the default 0 a
// first check accepts any number from 1 up.
struct Counters {
    int lastMsg = 0;
    int lastFQA = 0;
    int lastFEA = 0;
};

Counters ReadCounters(const fs::path& settingsFile) {
    Counters c;
    std::error_code ec;
    if (!fs::is_regular_file(settingsFile, ec)) return c;
    const platform::IniDocument ini = platform::IniDocument::Load(settingsFile);
    c.lastMsg = platform::ReadInteger(ini, "Messages", "LastMsg", 0);
    c.lastFQA = platform::ReadInteger(ini, "Aggiornamenti", "LastFQA", 0);
    c.lastFEA = platform::ReadInteger(ini, "Aggiornamenti", "LastFEA", 0);
    return c;
}

// For clean-up only: a file that is missing or cannot be removed is ignored.
void RemoveQuietly(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

// The PEM file a CA list check writes beside the envelope: its name without ".p7m".
fs::path PemFileOf(const fs::path& envelope) {
    fs::path pem = envelope;
    pem.replace_extension();
    return pem;
}

// One pass over the update list, meant for a single Run. It keeps references to the environment
// and its view, so both must outlive it; the name and version are copied.
class UpdateRun {
  public:
    UpdateRun(const UpdateEnvironment& env, std::string_view name,
              std::string_view currentVersion, bool interactive)
        : env_(env), view_(env.view), name_(name), current_(currentVersion),
          interactive_(interactive) {}

    // The counters are read only once the list has arrived, and before its first line is handled.
    // An unreadable list is logged and treated as an empty one, so the result stays
    // kUpdateNothingDecided.
    std::uint8_t Run() {
        WriteLog("Msg", 1, "CheckSoftwareUpdate");
        if (!env_.internetAvailable()) {
            if (interactive_)
                view_.ShowTableMessage(BoxIcon::Error, MessageTable::Errors,
                                       kErrorUpdatesUnavailable);
            return kUpdateNothingDecided;
        }
        const fs::path list = env_.settings.XSLDirPath / "local_swlist.txt";
        if (!view_.DownloadSecureBlackBox(env_.productFolder + "/new_software_list.txt", list))
            return kUpdateNothingDecided;
        counters_ = ReadCounters(env_.settingsFile);
        {
            std::ifstream in(list, std::ios::binary);
            if (!in) WriteLog("Msg", 2, "Update list unreadable: " + list.string());
            for (std::string line; std::getline(in, line);) {
                // The stream is opened in binary mode, so lines ending in CR LF keep the CR; left
                // in place, it would become part of the last field.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                Line(line);
            }
        }
        RemoveQuietly(list);
        return result_;
    }

  private:
    // The kinds are tested one after the other, the program line first, because its outcome
    // decides whether the rest is looked at. While the result says that a download has started,
    // notices and CA lists are skipped, on the following lines too.
    void Line(const std::string& line) {
        if (line.find(name_ + "|") != std::string::npos) ProgramLine(SplitByChar(line, '|'));
        if (result_ == kUpdateDownloadStarted) return;
        if (line.find("MSG|") != std::string::npos) NoticeLine(SplitByChar(line, '|'));
        if (line.find("FQA|") != std::string::npos)
            CAListLine(SplitByChar(line, '|'), kQualifiedCAList, counters_.lastFQA, "LastFQA");
        if (line.find("FEA|") != std::string::npos)
            CAListLine(SplitByChar(line, '|'), kAdvancedCAList, counters_.lastFEA, "LastFEA");
    }

    // Only web addresses are handed on; "N" and anything else are ignored.
    void Open(const std::string& address) {
        if (IsWebAddress(address)) env_.openAddress(address);
    }

    // Field 1 is the offered version, field 2 the download address and field 3 the web page, or
    // "N" for none. The version is checked before comparing because CompareVersions counts a bad
    // field as 0, so "2.x" would pass for 2.0.
    void ProgramLine(const std::vector<std::string>& f) {
        if (f.size() < 4 || !IsDottedVersion(f[1])) return;
        if (CompareVersions(f[1], current_) < 1) {
            // A silent check says nothing when the program is up to date; an offer of a newer
            // version, below, appears in both modes.
            if (interactive_ &&
                view_.MessageBox(BoxIcon::Information,
                                 ExpandLineBreaks(view_.Text(MessageTable::Info, kInfoNoUpdates)),
                                 BoxButtons::Ok, BoxAnswer::Ok) == BoxAnswer::Ok)
                Open(f[3]);
            result_ = kUpdateUpToDate;
        } else if (f[3] != "N") {
            switch (view_.AskUpdateChoice()) {
                case kUpdateChoiceDownload:
                    Open(f[2]);
                    result_ = kUpdateDownloadStarted;
                    break;
                case kUpdateChoiceWebSite:
                    // Visiting the web site leaves the result as it was, so the notices and CA
                    // lists that follow are still handled.
                    Open(f[3]);
                    break;
                default:
                    result_ = kUpdateOfferCancelled;
                    break;
            }
        } else if (view_.MessageBox(
                       BoxIcon::None,
                       ExpandLineBreaks(view_.Text(MessageTable::Info, kInfoUpdateAvailable)),
                       BoxButtons::YesNo, BoxAnswer::No) == BoxAnswer::Yes) {
            Open(f[2]);
            result_ = kUpdateDownloadStarted;
        }
    }

    bool AskToShowNotice() {
        return view_.MessageBox(
                   BoxIcon::None,
                   ExpandLineBreaks(view_.Text(MessageTable::Info, kInfoNoticesWaiting)),
                   BoxButtons::YesNo, BoxAnswer::No) == BoxAnswer::Yes;
    }

    // The number is kept in memory as well as in the file, so a later line of the same list with
    // this number or a lower one is skipped. An "EVER" notice has no number and leaves both alone.
    // Without a settings file nothing is stored, and the notice comes up again at the next check.
    void NoticeShown(std::optional<int> number) {
        if (!number) return;
        view_.ProcessMessages();
        counters_.lastMsg = *number;
        WriteUpdateCounter(env_.settingsFile, "Messages", "LastMsg", *number);
    }

    void NoticeLine(const std::vector<std::string>& f) {
        if (f.size() < 4) return;
        std::optional<int> number;
        // "EVER" passes without a number and so appears at each check. Any other entry needs a
        // number above the last one shown: after 7, a notice numbered 7 is dropped and 8 goes on.
        if (f[1] != "EVER") {
            number = ParseCount(f[1]);
            if (!number || *number <= counters_.lastMsg) return;
        }
        if (f[2] == "URL") {
            // A refusal returns before the counter moves, so the same notice is offered again next
            // time.
            if (!AskToShowNotice()) return;
            std::string address = f[3];
            if (env_.settings.Lang == "EN") address += "&lng=EN";
            Open(address);
            NoticeShown(number);
        } else if (f[2] == "HTTP") {
            const fs::path page = env_.settings.XSLDirPath / "Msg_temp.html";
            // The page is fetched before the question is asked, so the user is not offered a
            // notice that could not be downloaded.
            if (!view_.DownloadSecureBlackBox(f[3], page) || !AskToShowNotice()) return;
            view_.ShowNotice(page.string());
            NoticeShown(number);
        }
    }

    // last refers to a member of counters_, and key names the same counter in the settings file;
    // the two must match. Raising it here makes a second line with the same serial in this list
    // have no effect.
    void CAListLine(const std::vector<std::string>& f, std::string_view localName, int& last,
                    std::string_view key) {
        if (f.size() < 3) return;
        const std::optional<int> serial = ParseCount(f[1]);
        if (!serial || *serial <= last) return;
        // SplitByChar drops empty fields, so a single blank stands for "no name given" and selects
        // the local name: "FQA|12| " yields "FQA", "12" and " ".
        const std::string remote = f[2] == " " ? std::string(localName) : f[2];
        // False covers everything short of a newly installed list, including an unchanged one; the
        // counter then stays where it was.
        if (!UpdateCAFile(env_, remote, localName, interactive_)) return;
        last = *serial;
        WriteUpdateCounter(env_.settingsFile, "Aggiornamenti", key, *serial);
    }

    const UpdateEnvironment& env_;
    MainView& view_;
    std::string name_;
    std::string current_;
    bool interactive_;
    Counters counters_;
    std::uint8_t result_ = kUpdateNothingDecided;
};

}  // namespace

// A new UpdateRun for each call, so no counter or result carries over from an earlier check.
std::uint8_t CheckSoftwareUpdate(const UpdateEnvironment& env, std::string_view name,
                                 std::string_view currentVersion, bool interactive) {
    return UpdateRun(env, name, currentVersion, interactive).Run();
}

// The list is downloaded under a "New" name in the certificate folder, compared, verified twice
// and only then renamed into place. Until that rename the installed list is untouched, and the
// exits after a successful download remove the new file. The result is true only when a new list
// was installed.
bool UpdateCAFile(const UpdateEnvironment& env, std::string_view remoteName,
                  std::string_view localName, bool interactive) {
    MainView& view = env.view;
    WriteLog("Msg", 1, "UpdateCAFile");
    WriteLog("Msg", 2, std::string(remoteName) + " -> " + std::string(localName));
    const auto caFailure = [&view] {
        view.MessageBox(BoxIcon::Error,
                        ExpandLineBreaks(view.Text(MessageTable::Errors, kErrorCAVerification)) +
                            " CA");
    };
    if (!env.internetAvailable()) {
        const std::string text =
            "CA: " + ExpandLineBreaks(view.Text(MessageTable::Errors, kErrorUpdatesUnavailable));
        view.MessageBox(interactive ? BoxIcon::Error : BoxIcon::Warning, text);
        return false;
    }
    const fs::path certDir = env.settings.CertDirPath;
    const fs::path installed = certDir / std::string(localName);
    const fs::path fresh = certDir / ("New" + std::string(localName));
    if (!view.DownloadSecureBlackBox(env.productFolder + "/xsl/" + std::string(remoteName),
                                     fresh)) {
        caFailure();
        return false;
    }
    std::error_code ec;
    // The digest only tells whether anything changed; acceptance rests on the two checks below.
    // With no installed list the comparison is skipped and the new one goes on to them.
    if (fs::is_regular_file(installed, ec) && FileMD5Hex(fresh) == FileMD5Hex(installed)) {
        if (interactive) view.ShowTableMessage(BoxIcon::Information, MessageTable::Info,
                                               kInfoNoUpdates);
        RemoveQuietly(fresh);
        return false;
    }
    // Zero means the file passed. This must stay ahead of the rename, as must the second check.
    if (KX_Verify_File(fresh.c_str()) != 0) {
        RemoveQuietly(fresh);
        view.ShowTableMessage(BoxIcon::Error, MessageTable::Errors, kErrorCAVerification);
        return false;
    }
    // The advanced list is a CAdES envelope and has a check of its own.
    const auto& check = localName == kAdvancedCAList ? env.checks.checkCAdES
                                                     : env.checks.checkPKCS7;
    // A check that was not supplied counts as failed. The PEM file is removed too, since the check
    // may have written it before failing.
    if (!check || !check(fresh)) {
        WriteLog("Msg", 2, "CA list check failed: " + fresh.string());
        RemoveQuietly(fresh);
        RemoveQuietly(PemFileOf(fresh));
        return false;
    }
    // Renamed over the installed list, so a reader sees the old list or the new one, whole.
    fs::rename(fresh, installed, ec);
    if (ec) {
        RemoveQuietly(fresh);
        RemoveQuietly(PemFileOf(fresh));
        caFailure();
        return false;
    }
    // The PEM file follows its envelope, losing the "New" prefix the same way. By now the list
    // itself is installed, so trouble with this file only removes it and does not change the
    // result.
    const fs::path freshPem = PemFileOf(fresh);
    if (fs::is_regular_file(freshPem, ec)) {
        fs::rename(freshPem, PemFileOf(installed), ec);
        if (ec) RemoveQuietly(freshPem);
    }
    view.ShowTableMessage(BoxIcon::Information, MessageTable::Info, kInfoCAUpdated);
    return true;
}

// Gives 32 upper-case digits, or an empty string when the file cannot be opened or read or the
// digest fails. The unique_ptr frees the context on every way out.
std::string FileMD5Hex(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return {};
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually comes up short and sets the fail state, yet its bytes still count:
        // 100000 bytes arrive as 65536 and then 34464, after which the loop ends.
        if (in.gcount() > 0 &&
            EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(in.gcount())) != 1)
            return {};
    }
    // The end of the file also ends the loop; only bad() marks a real read error, which must not
    // pass as the digest of a shorter file.
    if (in.bad()) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

// Splits at the separator but, unlike SplitString, drops empty fields: "a||b" gives two fields, so
// an empty one shifts those after it. A field that starts with a quote may contain the separator,
// as in "'a|b'|c", which gives "a|b" and "c".
std::vector<std::string> SplitByChar(std::string_view text, char separator) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == separator) {
            ++i;
            continue;
        }
        std::string field;
        if (text[i] == '"' || text[i] == '\'') {
            const char quote = text[i++];
            while (i < text.size()) {
                if (text[i] == quote) {
                    // A doubled quote inside a quoted field stands for one quote character; a
                    // single one ends the quoted part. If none follows, the field runs to the end
                    // of the text.
                    if (i + 1 < text.size() && text[i + 1] == quote) {
                        field += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        }
        while (i < text.size() && text[i] != separator) field += text[i++];
        fields.push_back(std::move(field));
    }
    return fields;
}

}  // namespace vexel::shell
