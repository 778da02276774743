// The application title that the program's captions and messages begin with.
#pragma once

#include <QString>

inline QString ApplicationTitle() {
    return QStringLiteral("Drelk");
}
