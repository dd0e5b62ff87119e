// The document list: a signed XML whose doc elements name further documents with their
// digests and addresses. The list fills the grid of the document-list page; a click on a row's
// action cell finds the document in a folder the user chose (or downloads it there) and checks
// its digest.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "PayloadContext.h"

namespace vexel::payload {

// One doc element. A value a doc does not give keeps that of the doc before it.
struct ListedDocument {
    std::string nf;  // file name
    std::string da;  // digest algorithm, shown only
    std::string dv;  // expected digest
    std::string uc;  // base address
    std::string ea;
    std::string ek;
};

// Grid columns and row states.
inline constexpr int kGridColumns = 9;
inline constexpr int kColumnState = 0;
inline constexpr int kColumnAction = 1;
inline constexpr int kColumnName = 2;
inline constexpr int kColumnAlgorithm = 3;
inline constexpr int kColumnDigest = 4;
inline constexpr int kColumnAddress = 5;
inline constexpr int kColumnFlag = 6;
inline constexpr int kColumnEa = 7;
inline constexpr int kColumnEk = 8;
inline constexpr std::string_view kToBeVerified = "TBV";
inline constexpr std::string_view kVerified = "VER";
inline constexpr std::string_view kVerificationFailed = "KOV";

// Results of VerifyReferencedDocument.
inline constexpr int kDocumentVerified = 0;
inline constexpr int kDocumentMismatch = 1;
inline constexpr int kDocumentMissing = 2;
inline constexpr int kDocumentDownloadFailed = 3;
inline constexpr int kDocumentCancelled = 5;

// The doc elements of the list's root, every element child visited. Throws the XML reader's
// error for a missing or unparsable file.
std::vector<ListedDocument> ReadDocumentList(const std::filesystem::path& xmlFile);

// Reads W/temp.xml into the grid and shows the document-list page.
void CodApp_212_Verifica_Docs(PayloadContext& context);

// Finds or downloads one listed document into the chosen folder (the work folder while none
// was chosen) and checks its digest. da, ea, ek and folder are not used.
int VerifyReferencedDocument(PayloadContext& context, const std::string& nf, const std::string& da,
                             const std::string& dv, const std::string& uc, const std::string& ea,
                             const std::string& ek, const std::string& folder);

// A click on the grid: a single selected cell in the action column of a row still to verify
// (or failed) verifies that row; then, once no row is left unverified, the box that says so.
void DocumentGridClick(PayloadContext& context, int column, int row, bool singleCell);

}  // namespace vexel::payload
