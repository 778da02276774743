// SettingByte and the bad-value offer: converting, reporting and mending numbers of the settings.
#include "app/settings_values.h"

#include <utility>

#include "foundation/paths.h"
#include "foundation/profile.h"

// Converting to uint32_t wraps a negative value modulo 2^32, and the mask then keeps only the low
// byte: 256 gives 0, and -2 gives 0xFFFFFFFE and so 254.
uint8_t SettingByte(const std::string& text) {
    const std::optional<int32_t> value = ParseDecimalInteger(text);
    if (!value) {
        throw KivException("\"" + text + "\" is not a valid integer value");
    }
    return static_cast<uint8_t>(static_cast<uint32_t>(*value) & 0xFFu);
}

TBadSettingException::TBadSettingException(TBadSetting setting)
    : KivException("\"" + setting.Value + "\" is not a valid integer value for \"" + setting.Key +
                   "\" in " + setting.File),
      Setting(std::move(setting)) {}

uint8_t ReadSettingByte(const std::string& key, const std::string& defaultValue,
                        const std::string& file) {
    const std::string text = IniReadString(kSettingsSection, key, defaultValue, file);
    // The check is made here rather than left to SettingByte so that the exception carries the
    // key, file and default that the offer needs; a default that is no integer is caught too, with
    // Value equal to it.
    if (!ParseDecimalInteger(text)) {
        throw TBadSettingException({key, text, file, defaultValue});
    }
    return SettingByte(text);
}

std::string BadSettingQuestion(const TBadSetting& setting) {
    return "The setting \"" + setting.Key + "\" in the file " + setting.File + " holds \"" +
           setting.Value + "\", which is not a whole number.\n\nStart with its default value, " +
           setting.Default + "? Only that line of the file is rewritten, to \"" + setting.Key +
           "=" + setting.Default + "\". Quit leaves the file as it is.";
}

bool RestoreSettingDefault(const TBadSetting& setting) {
    // It writes under kSettingsSection, the section ReadSettingByte reads, so the next read finds
    // the default.
    return WritePrivateProfileString(kSettingsSection, setting.Key, setting.Default, setting.File);
}
