// SettingByte: converting a number of the settings file.
#include "app/settings_values.h"

#include "foundation/kiv_exception.h"
#include "foundation/paths.h"

uint8_t SettingByte(const std::string& text) {
    const std::optional<int32_t> value = ParseDecimalInteger(text);
    if (!value) {
        throw KivException("\"" + text + "\" is not a valid integer value");
    }
    return static_cast<uint8_t>(static_cast<uint32_t>(*value) & 0xFFu);
}
