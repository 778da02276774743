// What the program needs of the real display before it shows anything: a display that opens, a
// screen deep enough to paint on, and windows placed where their title bars can be reached.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

// Until DisplayOpened(), a fatal error of the toolkit (no display, a display that refuses) ends
// the program with one line on standard error and status 1 instead of an abort; the toolkit's
// own notes of that moment are held back and passed on once the display is open.
void WatchDisplayOpening();
void DisplayOpened();
// The one line for a display that cannot be opened, from QT_QPA_PLATFORM and DISPLAY, or
// WAYLAND_DISPLAY on the wayland platform.
QString DisplayFailureMessage();

// Screens of fewer bits per pixel than this cannot be painted on: the toolkit has no image
// format for them and the window stays black.
inline constexpr int kLowestScreenDepth = 15;
// Empty when a screen of depth bits per pixel can show the game, else the reason it cannot.
QString UnsupportedScreenMessage(int depth);

// Where a window whose frame is frame goes inside area: moved as little as possible so that its
// right and bottom edges are inside, and always its top-left corner, where the title bar starts:
// a window larger than the screen can still be reached and moved.
QPoint PlaceInside(const QRect& frame, const QRect& area);
// The size a window that may be resized between minimum and maximum takes so that it and its
// frame (frame extra: title bar and borders) fit in area; it never grows.
QSize FitInside(const QSize& size, const QSize& minimum, const QSize& maximum, const QSize& extra,
                const QSize& area);
// Where a window of size frame opens: at saved, moved onto the screen (of the free areas) that
// holds most of it there; centred in primary when there is no saved place or it lies on none of
// the screens there are now (a monitor since removed).
QPoint StartPlace(const std::optional<QPoint>& saved, const QSize& frame,
                  const std::vector<QRect>& areas, const QRect& primary);
// From now on every top-level window that is shown is kept on its screen as PlaceInside says
// (where windows can be placed at all: see WindowPlacesKnown).
void KeepWindowsOnScreen();
// False where the compositor places every window and tells no program where it stands
// (Wayland): a window can then neither be moved by the program nor learn its place, so no place
// is restored, kept on the screen or saved.
bool WindowPlacesKnown();
// True when the program draws through a Wayland compositor.
bool RunsOnWayland();
