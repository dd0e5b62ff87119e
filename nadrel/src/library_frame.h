// OpenSSL set-up for a sequence of calls.
#pragma once

namespace nadrel {

// Hands OpenSSL the C allocator (so that what it allocates for callers is malloc'd) and loads
// its error strings, digests and ciphers, asking for no configuration file.
void startOpenSsl();

}  // namespace nadrel
