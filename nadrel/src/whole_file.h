// Whole-file readers shared by the certificate and envelope operations.
#pragma once

#include <cstdio>
#include <vector>

namespace nadrel {

using Bytes = std::vector<unsigned char>;

// Reads an open stream whole, its size taken from the file's status record. 0; -1 NULL
// stream; -2 no valid descriptor; -3 size negative or above INT_MAX; -5 short read.
int readStreamToRam(std::FILE* stream, Bytes& out);

// Opens path for reading ("rb") and reads it whole. 0; 7 cannot be opened; else the code of
// readStreamToRam.
int readFileToRam(const char* path, Bytes& out);

}  // namespace nadrel
