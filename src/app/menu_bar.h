// The window's menu bar: Game, View and Help, their items made from the command table.
#pragma once

class QMenu;
class QMenuBar;
class QWidget;
class TWindowCommands;

struct TMenuBarMenus {
    QMenuBar* Bar = nullptr;
    QMenu* Game = nullptr;
    QMenu* View = nullptr;
    QMenu* Help = nullptr;
};

// A bar at the top of window, drawn by the program itself rather than by a desktop that takes
// menus out of their windows: the board's place below it must be the bar's height down.
TMenuBarMenus MakeMenuBar(QWidget& window, TWindowCommands& commands);

// Reads the system's font configuration and lists its fonts into the toolkit's font database on
// a second thread, while the window is being built: some 15 ms that the menu bar would otherwise
// wait for when it first measures its titles. Call once the application object exists, and after
// anything that may start a process at start-up.
// MakeMenuBar waits for it to finish (AwaitMenuFonts), so that the first measure does not start
// a second reading of the configuration beside it.
void PrepareMenuFonts();
// Waits for PrepareMenuFonts to finish; nothing when it was not started or has been waited for.
// Call before the application object is destroyed.
void AwaitMenuFonts();

class QStyle;

// `base` (owned by the result) with the menu bar's overflow arrow read when first drawn.
QStyle* MenuBarStyle(QStyle* base);
// Wraps the application's style so that the menu bar's overflow arrow is read from disk only
// when it is first drawn: reading it at start-up loads every image plugin of the system before
// the window can appear, for an arrow a bar of three menus never shows. Call once, after the
// application is made and before the first window.
void DeferMenuBarExtensionIcon();
