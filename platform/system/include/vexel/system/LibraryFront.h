// Fronts of shared libraries the program needs only once it runs: functions of the library's
// own names that load it with the first call of any of them and go on into it, so that the
// program starts without the library and the libraries it brings. Tests and tools link the
// library itself; the program links the front in its place.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace vexel::platform {

class LibraryFront {
  public:
    // candidates: the files tried in order (a path, or a name the system looks up); what: the
    // name the failure gives, e.g. "The cryptographic library".
    LibraryFront(std::vector<std::string> candidates, std::string what);
    LibraryFront(const LibraryFront&) = delete;
    LibraryFront& operator=(const LibraryFront&) = delete;

    // The address of name in the library, which the first call loads (it stays loaded). Throws
    // std::runtime_error saying that what cannot be started, and why, when the library does not
    // load or lacks name.
    void* Symbol(const char* name);

  private:
    void* Handle();

    std::vector<std::string> candidates_;
    std::string what_;
    std::mutex mutex_;
    void* handle_ = nullptr;
};

}  // namespace vexel::platform

// Defines the C function name of the library behind front (an expression giving the
// LibraryFront): the same parameters as its declaration, each call passed on to the library's.
// The address is looked up once.
#define VEXEL_LIBRARY_FRONT_FUNCTION(front, ret, name, params, args)                      \
    extern "C" ret name params {                                                        \
        static const auto real = reinterpret_cast<decltype(&name)>((front).Symbol(#name)); \
        return real args;                                                               \
    }
