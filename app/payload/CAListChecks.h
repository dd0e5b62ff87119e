// The CA lists of the CA folder. Each list is a signed envelope whose content is a PEM file of
// CA certificates; before its certificates are trusted the envelope must carry exactly one
// signer, that signer's certificate must be the one the program expects, and the signature
// must hold. The PEM content is then unpacked next to the envelope, under the envelope's name
// without its last extension.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "MainView.h"

namespace vexel::payload {

// The expected signer certificates of the two CA lists, each as the SHA-256 of the certificate
// in DER, 64 hexadecimal digits (either case). A pin of any other form matches no list.
struct CaListPins {
    std::string qualified;  // the PKCS#7 list "CA_FQA_IT.pem.p7m"
    std::string advanced;   // the CAdES list "CA_FEA_IT.pem.p7m"
};

// The pins the program was built with (CMake cache variables VEXEL_CA_LIST_PIN_QUALIFIED and
// VEXEL_CA_LIST_PIN_ADVANCED). Unset, they are empty and no CA list passes.
const CaListPins& BuiltInCaListPins();

// The PEM file of a list: the list's path without its last extension.
std::filesystem::path CaListPemFile(const std::filesystem::path& caList);

// The qualified (PKCS#7) list: true when it passed and its PEM file was written. A missing
// list: a warning box; an unexpected signer or a bad signature: a Message Log line; the PEM
// file not written: a warning box. Also used for a freshly downloaded list.
bool CheckCAFilePKCS7(shell::MainView& view, const std::filesystem::path& caList,
                      std::string_view pin = BuiltInCaListPins().qualified);

// The advanced (CAdES) list, the same way; its content is written by the envelope library
// only after the signature verified.
bool CheckCAFileCAdES(shell::MainView& view, const std::filesystem::path& caList,
                      std::string_view pin = BuiltInCaListPins().advanced);

}  // namespace vexel::payload
