// A library opened when a feature first needs it, instead of being linked to the program: its
// loading and relocation are then paid only by those who use the feature. A system library is
// named by its soname, a module of the program's own by its full file name.
#pragma once

#include <initializer_list>
#include <string>

class TSharedLibrary {
public:
    // Opens the first of `names` (sonames such as "libcrypto.so.3", or full file names) that
    // loads. The library stays loaded for the life of the program.
    explicit TSharedLibrary(std::initializer_list<const char*> names);
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    // What went wrong first: the library not found, or a symbol missing from it; empty if nothing.
    const std::string& Error() const { return error_; }

    // Sets `function` to the library's function `name`; on failure sets it to null and keeps the
    // first error. Returns whether it was found.
    template <typename F>
    bool Bind(F*& function, const char* name) {
        function = reinterpret_cast<F*>(Symbol(name));
        return function != nullptr;
    }

private:
    void* Symbol(const char* name);

    void* handle_ = nullptr;
    std::string name_;
    std::string error_;
};
