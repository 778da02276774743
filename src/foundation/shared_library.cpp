/*
 * Each name given to the constructor is tried in turn with dlopen, and the first handle that loads
 * is kept. When none loads, the names tried and the last dlerror text become the error. Symbol
 * looks names up in that handle.
 */
#include "foundation/shared_library.h"

#include <dlfcn.h>

TSharedLibrary::TSharedLibrary(std::initializer_list<const char*> names) {
    std::string tried;
    for (const char* name : names) {
        // Never closed: libraries such as libcrypto register handlers for the program's exit.
        handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (handle_ != nullptr) {
            name_ = name;
            return;
        }
        tried += tried.empty() ? name : std::string(", ") + name;
    }
    error_ = "cannot load " + tried;
    if (const char* why = dlerror()) {
        error_ += std::string(" (") + why + ")";
    }
}

void* TSharedLibrary::Symbol(const char* name) {
    if (handle_ == nullptr) {
        return nullptr;
    }
    void* symbol = dlsym(handle_, name);
    // Only the first missing symbol is recorded; later misses leave its message in place.
    if (symbol == nullptr && error_.empty()) {
        error_ = name_ + " has no " + name;
    }
    return symbol;
}
