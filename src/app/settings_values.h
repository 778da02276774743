// SettingByte: a number of the settings file as the window keeps it.
#pragma once

#include <cstdint>
#include <string>

// The decimal integer in text cut to its low 8 bits ("300" gives 44, "-1" gives 255). Text that
// is no integer raises KivException naming it.
uint8_t SettingByte(const std::string& text);
