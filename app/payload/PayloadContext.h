// The window-level values that payload handling reads and writes: the folders of the settings,
// the codes of the stamp just decoded, the current document, the style-sheet download base of
// the last XML, the files archives left behind, and the folder of the document list. The main
// window owns one and hands it to every payload routine with the stream.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "EnvelopeVerification.h"
#include "MainView.h"
#include "SiblingPrograms.h"

namespace vexel::decoding {
struct MemoryStream;
}

namespace vexel::payload {

// A key file of the RSA-signed payload in the CA folder and the SHA-1 of its bytes (40
// upper-case hexadecimal digits).
struct RsaKeyFile {
    std::string fileName;
    std::string sha1Pin;
};

struct RsaKeyFiles {
    RsaKeyFile publicKey;    // customer 97: a PEM file holding the key's certificate
    RsaKeyFile certificate;  // every other customer: a PEM certificate
};

// The key files built into the program (set at build time).
RsaKeyFiles BuiltInRsaKeyFiles();

struct PayloadContext {
    explicit PayloadContext(shell::MainView& view) : View(&view) {}

    shell::MainView* View;

    // Folders (settings). XSLDirPath is also the process's current folder.
    std::filesystem::path XSLDirPath;
    std::filesystem::path CertDirPath;
    std::string P7mFileDirectory;  // ends with a path separator
    std::filesystem::path ProgramFolder;
    std::string URLDownloadXSL;
    bool UseInternalHTMLViewer = false;

    // The stamp just decoded, set by decode driving before the hand-over.
    int32_t InfoCli = 0;
    int32_t CodApp = 0;

    // Written by the handlers; read by the save commands and the reset.
    std::string CurrentDocFile;
    std::string URLDownloadXSLTag;
    std::vector<std::string> FilesToDelete;
    std::string VerifyDocsFolder;

    // The reachability of the internet before every download.
    std::function<bool()> IsInternetAvailable;

    // What envelopes and CA lists are checked against (pins, clock).
    EnvelopeTrust Trust;
    RsaKeyFiles RsaKeys = BuiltInRsaKeyFiles();
    SiblingPins Siblings = BuiltInSiblingPins();

    shell::MainView& view() const { return *View; }
    std::filesystem::path Work(std::string_view name) const { return XSLDirPath / name; }
    std::filesystem::path Envelope(std::string_view name) const {
        return std::filesystem::path(P7mFileDirectory + std::string(name));
    }
    std::filesystem::path Cert(std::string_view name) const { return CertDirPath / name; }
};

}  // namespace vexel::payload
