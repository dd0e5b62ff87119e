/*
 * Unpacks the content carried inside a DER envelope, in memory or from file to file. The file
 * route turns option bits into OpenSSL flags, parses the input, lets PKCS7_verify check it while
 * writing the content to a memory BIO, and then saves the copied bytes. The output file is opened
 * only after that check succeeds, so a rejected envelope leaves an existing output file as it was.
 */
#include "envelope_content.h"

#include <openssl/err.h>

#include <cstdio>
#include <memory>

#include "verification_state.h"

namespace nadrel {
namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File openFile(const char* path, const char* mode) { return {std::fopen(path, mode), std::fclose}; }

void debugLine(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Each option bit switches a check off, so opts 0 is the strictest setting. With opts 3 the flags
// are 128 + 4 + 32 = 164, the number printed when dbg is above 20.
int extractionFlags(int dbg, int opts) {
    int flags = PKCS7_BINARY;
    if (opts & 1) {
        flags |= PKCS7_NOSIGS;
        if (dbg > 30) debugLine("DEBUG: will NOT verify sigs\n");
    }
    if (opts & 2) {
        flags |= PKCS7_NOVERIFY;
        if (dbg > 30) debugLine("DEBUG: will NOT verify crts\n");
    }
    if (dbg > 20) {
        std::printf("DEBUG: vflags = %d\n", flags);
        std::fflush(stdout);
    }
    return flags;
}

Pkcs7Ptr readDerEnvelope(int dbg, std::FILE* file) {
    Bytes bytes;
    if (readStreamToRam(file, bytes) != 0 || bytes.empty()) return nullptr;
    // The BIO reads straight from bytes without copying, so bytes must be declared first and
    // outlive it.
    BioPtr memory(BIO_new_mem_buf(bytes.data(), int(bytes.size())));
    if (!memory) return nullptr;
    if (dbg > 50) debugLine("DEBUG: IN files OK\n");
    Pkcs7Ptr p7(d2i_PKCS7_bio(memory.get(), nullptr));
    if (dbg > 50) debugLine("DEBUG: IN P7 OK\n");
    ERR_clear_error();
    return p7;
}

}  // namespace

// content is replaced only when the verdict is 1; on any error it keeps its former value.
int unwrapContent(int dbg, BIO* errbio, PKCS7* p7, int flags, Bytes& content) {
    if (dbg > 50) debugLine("DEBUG: kx_PKCS7_unwrap on the move...\n");
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!out) {
        setErrString("cannot open output BIO. No RAM available(?!)");
        const char* line = "ERROR: cannot open output BIO. No RAM available(?!)\n";
        if (errbio != nullptr) BIO_puts(errbio, line);
        if (dbg > 0) debugLine(line);
        return 5;
    }
    // No trust store is wanted here; an empty one makes a certificate check fail plainly.
    StorePtr noTrustedCertificates((flags & PKCS7_NOVERIFY) ? nullptr : X509_STORE_new());
    // The first NULL means that signer certificates come from the envelope alone, the second that
    // the content must be attached to it.
    const int verdict =
        PKCS7_verify(p7, nullptr, noTrustedCertificates.get(), nullptr, out.get(), flags);
    ERR_clear_error();
    if (verdict != 1) {
        setErrStringf("Verification error %d", verdict);
        if (dbg > 0) {
            std::printf("ERROR: in (non-)verification, err %d\n", verdict);
            std::fflush(stdout);
        }
        if (errbio != nullptr)
            BIO_printf(errbio, "ERROR: in (non-)verification, err %d\n", verdict);
        return 10;
    }
    char* data = nullptr;
    // data points into the BIO's own buffer, so the bytes are copied before out is freed.
    const long length = BIO_get_mem_data(out.get(), &data);
    content.assign(data, data + (length > 0 ? length : 0));
    return 0;
}

int extractContent(int dbg, const char* inpath, int opts, const char* outpath) {
    const int flags = extractionFlags(dbg, opts);
    if (inpath == nullptr || outpath == nullptr) return 55;
    // The block closes the input before the output is opened, so both paths may name the same
    // file.
    Pkcs7Ptr p7;
    {
        File in = openFile(inpath, "rb");
        if (!in) return 58;
        debugLine("DEBUG: IN fp OK\n");
        p7 = readDerEnvelope(dbg, in.get());
    }
    if (!p7) return 65;
    Bytes content;
    // The offset keeps these codes apart from the ones above: a failed verification, 10, becomes
    // 110.
    if (int code = unwrapContent(dbg, nullptr, p7.get(), flags, content); code != 0)
        return 100 + code;
    p7.reset();
    File out = openFile(outpath, "wb");
    if (!out) {
        setErrStringf("cannot open output file %s", outpath);
        return 75;
    }
    // Empty content skips the write but still leaves an empty output file.
    if (!content.empty() &&
        std::fwrite(content.data(), 1, content.size(), out.get()) != content.size())
        return 80;
    // Buffered data may fail to reach the disk only at closing, so that result counts too.
    // release() prevents a second close.
    return std::fclose(out.release()) == 0 ? 0 : 80;
}

}  // namespace nadrel
