// DialogFont: the faces the windows ask for by their classic names, at pixel sizes and at the
// dialogs' zoom.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

// A font of the named family at a size in pixels. Arial, MS Sans Serif and Times New Roman are
// answered by the metric-compatible Liberation faces, so texts measure as the layouts expect.
QFont DialogFont(const QString& family, int pixelSize, bool bold = false);

// The zoom the program's dialogs are drawn at: the game window's, so that their text and
// controls stand beside the board at its size. Message boxes follow it through their font.
void SetDialogZoom(int zoom);
int DialogZoom();
// DialogFont at the dialogs' zoom.
QFont ZoomedDialogFont(const QString& family, int pixelSize, bool bold = false);
// A length, place or size of a dialog's layout at 1x, at the dialogs' zoom.
int Zoomed(int length);
QRect Zoomed(const QRect& place);
QSize Zoomed(const QSize& size);
