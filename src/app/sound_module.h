// The sound player module: the part of the program that plays sound files, built as a module of
// its own (drelk-sound.so) and opened when the first sound is played. The audio libraries it
// needs are then loaded only by a program that makes a sound, and after its window is up.
#pragma once

// What the module offers. A player plays one sound file; it starts once the file is loaded and
// is silent when the file cannot be decoded or there is no audio device.
struct TSoundModule {
    // kSoundModuleVersion of the module's own build: a module of another build, which may lay
    // this table out otherwise, is not used.
    int Version;
    void* (*OpenPlayer)(const char* fileName);
    void (*Play)(void* player);
    void (*Stop)(void* player);
    void (*ClosePlayer)(void* player);
    // Whether the player is still reading its file.
    bool (*Loading)(void* player);
};

inline constexpr int kSoundModuleVersion = 1;
// The module's file, and the function it exports that returns its table.
inline constexpr char kSoundModuleFile[] = "drelk-sound.so";
inline constexpr char kSoundModuleEntry[] = "DrelkSoundModule";
using TSoundModuleEntry = const TSoundModule*();
