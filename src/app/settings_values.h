// SettingByte and the bad-value offer: numbers of the settings file as the window keeps them.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/kiv_exception.h"

// The decimal integer in text cut to its low 8 bits ("300" gives 44, "-1" gives 255). Text that
// is no integer raises KivException naming it.
uint8_t SettingByte(const std::string& text);

// A value of the settings file that is no integer: the key, what it holds, the file's full
// name, and the value the program starts with instead when the player agrees.
struct TBadSetting {
    std::string Key;
    std::string Value;
    std::string File;
    std::string Default;
};

class TBadSettingException : public KivException {
public:
    explicit TBadSettingException(TBadSetting setting);
    TBadSetting Setting;
};

// The byte of key in the options section of file (defaultValue when the key is missing);
// a value that is no integer raises TBadSettingException.
uint8_t ReadSettingByte(const std::string& key, const std::string& defaultValue,
                        const std::string& file);

// What the player is asked: the key, its value and the file, and the two ways on.
std::string BadSettingQuestion(const TBadSetting& setting);

// Rewrites the key's line of the file to its default and nothing else; false when the file
// could not be written (the program may still start with the default).
bool RestoreSettingDefault(const TBadSetting& setting);
