/*
 * Loads a shared library on the first symbol lookup and keeps its handle for later ones. Symbol
 * gets the handle from Handle, which tries the candidates in order under the mutex.
 */
#include "vexel/system/LibraryFront.h"

#include <dlfcn.h>

#include <stdexcept>
#include <utility>

namespace vexel::platform {

LibraryFront::LibraryFront(std::vector<std::string> candidates, std::string what)
    : candidates_(std::move(candidates)), what_(std::move(what)) {}

// A failure is not remembered, so the next call tries all candidates again. The exception carries
// the reason of the last one that was tried.
void* LibraryFront::Handle() {
    std::lock_guard lock(mutex_);
    if (handle_) return handle_;
    std::string reason = "no library to load";
    for (const std::string& candidate : candidates_) {
        if (candidate.empty()) continue;
        if (void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            handle_ = handle;
            return handle_;
        }
        // dlerror clears its message when read, so it is called once and the result kept.
        const char* error = ::dlerror();
        reason = error ? error : "cannot load " + candidate;
    }
    throw std::runtime_error(what_ + " cannot be started: " + reason);
}

void* LibraryFront::Symbol(const char* name) {
    void* handle = Handle();
    if (void* address = ::dlsym(handle, name)) return address;
    throw std::runtime_error(what_ + " cannot be started: it has no " + std::string(name));
}

}  // namespace vexel::platform
