/*
 * Gives the payload handlers one way to clear, write and verify files under the folders and pins
 * of the context. Writing and verifying both remove the target first, so content found there
 * afterwards belongs to the current document. A caller that uses VerifyEnvelopeFile directly must
 * first check the CA list that goes with the bundle it names.
 */
#include "HandlerSteps.h"

#include <fstream>
#include <system_error>

#include "CAListChecks.h"
#include "EnvelopeVerification.h"
#include "GlobalDefinitions.h"
#include "LogUtil.h"

namespace vexel::payload {

namespace fs = std::filesystem;

void LogHandler(std::string_view name) { shell::WriteLog("Msg", shell::kLogEntry, name); }

void SaveStream(const decoding::MemoryStream& stream, const fs::path& file) {
    DiscardStale(file);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(stream.Bytes.data()),
              static_cast<std::streamsize>(stream.Bytes.size()));
    // Closing flushes the buffer, so the test below also catches a write that fails only then, as
    // on a full disk.
    out.close();
    if (!out)
        throw fs::filesystem_error("cannot write the payload", file,
                                   std::make_error_code(std::errc::io_error));
}

// Looks at the name itself, so a link whose target is gone still counts as existing and is
// removed. Write permission is added first because a read-only file may refuse deletion. Errors
// are not reported to the caller.
void DiscardStale(const fs::path& file) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error))) return;
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, error);
    fs::remove(file, error);
}

int VerifyEnvelopePayload(PayloadContext& context, const decoding::MemoryStream& stream,
                          std::string_view name) {
    // Done before the CA-list check, so that a failure there leaves no earlier content under this
    // name either.
    DiscardStale(context.Work(name));
    const EnvelopeFolders folders{context.XSLDirPath, context.CertDirPath,
                                  context.P7mFileDirectory};
    // The enum value is returned as a plain int, so the kEnvelope constants must keep the same
    // numbers as SignedPayloadResult: 0, 1 and 2.
    return VerifySignedPayload(context.view(), folders, stream, name, context.CurrentDocFile,
                               context.Trust);
}

bool VerifyEnvelopeFile(PayloadContext& context, const fs::path& envelope, std::string_view caPem,
                        const fs::path& out) {
    DiscardStale(out);
    return VerifyPKCS7(context.view(), envelope, context.Cert(caPem), out, context.Trust.clock);
}

bool CheckQualifiedCaList(PayloadContext& context) {
    return CheckCAFilePKCS7(context.view(), context.Cert(kQualifiedCaList),
                            context.Trust.pins.qualified);
}

bool CheckAdvancedCaList(PayloadContext& context) {
    return CheckCAFileCAdES(context.view(), context.Cert(kAdvancedCaList),
                            context.Trust.pins.advanced);
}

bool IsCAdESEnvelope(const fs::path& envelope, int signer) {
    return IsCAdESSignature(envelope, signer);
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be -61 and count as below 0x20; as
        // unsigned it is 195 and passes.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

bool InternetAvailable(PayloadContext& context) {
    // The callable is tested first, so an unset one is not invoked.
    return context.IsInternetAvailable && context.IsInternetAvailable();
}

}  // namespace vexel::payload
