// KivException: the base of every exception the program raises with a fixed message.
#pragma once

#include <stdexcept>
#include <string>

class KivException : public std::runtime_error {
public:
    explicit KivException(const std::string& message) : std::runtime_error(message) {}
};
