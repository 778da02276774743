// DialogFont: the faces the windows ask for by their classic names, at pixel sizes.
#pragma once

#include <QFont>

// A font of the named family at a size in pixels. Arial, MS Sans Serif and Times New Roman are
// answered by the metric-compatible Liberation faces, so texts measure as the layouts expect.
QFont DialogFont(const QString& family, int pixelSize, bool bold = false);
