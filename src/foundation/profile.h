// Profile files: reading and writing one value at a time in the ini layout of section headers
// and key=value lines.
#pragma once

// This stands in for a platform facility, but it lives in the foundation because the settings
// helpers of the paths module are built on it and the foundation depends on nothing above it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The longest value a read returns, in UTF-16 units as the settings have always been counted;
// longer values come back cut.
constexpr size_t kProfileValueMax = 254;
// A file larger than this is not a settings file: it reads as defaults and is never rewritten.
constexpr size_t kProfileFileMaxBytes = 1 << 20;

// The value of key in section of the file, blanks around it trimmed and cut to kProfileValueMax;
// defaultValue (cut the same way) when the file, the section or the key is missing, or when the
// file is not a settings file (not a regular file, larger than kProfileFileMaxBytes, or holding
// a zero byte). Section and key names match without regard to ASCII case; the first matching
// section and the first matching key in it count. Never throws for any file contents.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& fileName);

// Stores value under key in section of the file: replaces the first matching key line, or adds
// the key after the last line of the first matching section, or adds the section at the end of
// the file (which is created when missing). Every other byte of the file stays as it was. The
// new file is written beside the old one and renamed over it, so a failure at any point leaves
// the old file whole. Returns false, changing nothing, when the folder is missing, the file is
// read-only (no write permission bit) or not a settings file, writing fails, or a name or the
// value would break the layout (a line break or zero byte anywhere, '=' or a leading '[' in the
// key, ']' in the section name, an empty key).
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& fileName);

// Why the file is not a settings file (it cannot be opened for reading, is not a regular file, is
// larger than kProfileFileMaxBytes or holds a zero byte), in words for the player; empty when it
// is one, and when it is missing.
std::string ProfileFileProblem(const std::string& fileName);

// The same two operations on the text of a file, without touching the disk: the value found
// (uncut, trimmed), or none; and the new text, or none when the names or value are refused.
std::optional<std::string> ProfileFindValue(std::string_view text, std::string_view section,
                                            std::string_view key);
std::optional<std::string> ProfileReplaceValue(std::string_view text, std::string_view section,
                                               std::string_view key, std::string_view value);

// The first units UTF-16 units of a UTF-8 text, never splitting a character.
std::string CutToUtf16Units(std::string_view text, size_t units);
