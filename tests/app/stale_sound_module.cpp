// A sound player module as another build of the game might have left it: its table has a
// version this build does not know, and playing through it would fail the test.
#include "app/sound_module.h"

#include <cstdlib>

namespace {

void* OpenPlayer(const char*) {
    std::abort();
}

void Unused(void*) {
    std::abort();
}

bool Loading(void*) {
    std::abort();
}

constexpr TSoundModule kModule{
    kSoundModuleVersion + 1, OpenPlayer, Unused, Unused, Unused, Loading};

} // namespace

extern "C" __attribute__((visibility("default"))) const TSoundModule* DrelkSoundModule() {
    return &kModule;
}
