// The name helpers of the sprite library.
#include "px8/px8_image_name.h"

std::string LowerNameString(std::string_view name) {
    std::string lowered(name);
    for (char& c : lowered) {
        // Only ASCII capitals change; bytes at 0x80 and above fail both tests whether char is
        // signed or not, so non-ASCII names keep them.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

PX8ImageName LowerName(const PX8ImageName& name) {
    return PX8ImageName(LowerNameString(name.str()));
}

PX8ImageName NameFromUtf16(std::u16string_view name) {
    std::string narrow;
    // At most MaxLength units are narrowed, matching the cut the PX8ImageName constructor makes
    // anyway.
    for (char16_t unit : name.substr(0, std::min(name.size(), PX8ImageName::MaxLength))) {
        narrow.push_back(unit <= 0xFF ? static_cast<char>(unit) : '?');
    }
    return PX8ImageName(narrow);
}
