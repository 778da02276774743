// PX8Exception: every failure the sprite library reports, with a message naming the operation.
#pragma once

#include "foundation/kiv_exception.h"

class PX8Exception : public KivException {
public:
    explicit PX8Exception(const std::string& message) : KivException(message) {}
};
