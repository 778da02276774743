// PX8ImageName and the name helpers: image names are at most 8 bytes and compared without ASCII
// case.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// A short name of at most 8 single-byte characters; anything longer is cut when the name is made,
// so every place that takes a name sees the same 8 characters the file can hold.
class PX8ImageName {
public:
    static constexpr std::size_t MaxLength = 8;

    PX8ImageName() = default;
    PX8ImageName(std::string_view text) : Text(text.substr(0, std::min(text.size(), MaxLength))) {}
    PX8ImageName(const char* text) : PX8ImageName(std::string_view(text)) {}
    PX8ImageName(const std::string& text) : PX8ImageName(std::string_view(text)) {}

    const std::string& str() const { return Text; }
    std::size_t size() const { return Text.size(); }
    bool empty() const { return Text.empty(); }

    friend bool operator==(const PX8ImageName&, const PX8ImageName&) = default;

private:
    std::string Text;
};

// The name with A-Z lowered and every other byte left alone (names may hold non-ASCII bytes).
PX8ImageName LowerName(const PX8ImageName& name);
std::string LowerNameString(std::string_view name);
// A UTF-16 name as the 8-bit characters a record can hold: code units above 255 become '?'.
PX8ImageName NameFromUtf16(std::u16string_view name);
