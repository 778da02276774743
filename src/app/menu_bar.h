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

class QStyle;

// `base` (owned by the result) with the menu bar's overflow arrow read when first drawn.
QStyle* MenuBarStyle(QStyle* base);
// Wraps the application's style so that the menu bar's overflow arrow is read from disk only
// when it is first drawn: reading it at start-up loads every image plugin of the system before
// the window can appear, for an arrow a bar of three menus never shows. Call once, after the
// application is made and before the first window.
void DeferMenuBarExtensionIcon();
