// KivFontException: the failures of making a bitmap font (bad owner, bad name, no metrics).
#pragma once

#include "foundation/kiv_exception.h"

class KivFontException : public KivException {
public:
    explicit KivFontException(const std::string& message) : KivException(message) {}
};
